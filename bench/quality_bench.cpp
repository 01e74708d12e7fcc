// How well the likely matches find the true row of a NIL record: contests
// with the errors operators make and the truth kept (tools/busted_contest.h),
// CW, phone, RTTY and mixed; the marks of each record against its true row,
// per kind of error and overall, beside the one-edit rule on the same records.
// Prints PASS or MISS beside each goal; status 2 when one is missed.

#include "platform/text_file.h"
#include "review/likely_match.h"
#include "support/temp_folder.h"
#include "tools/busted_contest.h"

#include <array>
#include <cstdio>
#include <exception>
#include <iostream>
#include <map>
#include <string>

namespace {

struct Tally {
    int records = 0;
    int withTruth = 0;
    int found = 0;    // the true row marked
    int best = 0;     // the true row the best mark
    int falseMarks = 0;

    void Add(const Tally& t)
    {
        records += t.records;
        withTruth += t.withTruth;
        found += t.found;
        best += t.best;
        falseMarks += t.falseMarks;
    }
    double Recall() const { return withTruth ? double(found) / withTruth : 0; }
    double BestRate() const { return found ? double(best) / found : 0; }
    double FalsePerRecord() const { return records ? double(falseMarks) / records : 0; }
};

void Count(const review::LikelyMatches& marks, int truth, Tally& t, bool nearestIsBest)
{
    ++t.records;
    t.withTruth += truth >= 0;
    const review::LikelyMatch* best = marks.Best();
    if (nearestIsBest) // the one-edit rule has no order: the operator takes the first mark
        best = marks.marks.empty() ? nullptr : &marks.marks.front();
    for (const review::LikelyMatch& m : marks.marks) {
        if (m.row == truth) {
            ++t.found;
            t.best += best == &m;
        } else {
            ++t.falseMarks;
        }
    }
}

std::string Figure(double value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

struct Goal {
    std::string what;
    double value, goal;
    bool atLeast;
    bool Pass() const { return atLeast ? value >= goal : value <= goal; }
};

} // namespace

int main()
{
    try {
        testing_support::TempFolder root;
        struct Contest {
            const char* name;
            contest::ContestModes modes;
        };
        const Contest contests[] = {{"cw", contest::ContestModes::Cw},
                                    {"phone", contest::ContestModes::Phone},
                                    {"rtty", contest::ContestModes::Rtty},
                                    {"mixed", contest::ContestModes::Mixed}};
        std::array<Tally, contest::kBustKinds> mine{}, today{};
        int records = 0;
        for (const Contest& c : contests) {
            contest::BustedContestOptions options;
            options.modes = c.modes;
            options.seed = 20240803;
            const std::string folder = root / c.name;
            const contest::BustedContest generated = contest::WriteBustedContest(folder, options);
            std::map<std::string, std::vector<std::string>> logs;
            auto lines = [&](const std::string& name) -> const std::vector<std::string>& {
                auto it = logs.find(name);
                if (it == logs.end())
                    it = logs.emplace(name, platform::ReadAllLines(folder + "/" + name)).first;
                return it->second;
            };
            for (const contest::BustedRecord& r : generated.records) {
                const std::vector<std::string>& shown = lines(r.correspondentLog);
                const std::vector<std::string>& checked = lines(r.recordLog);
                review::MarkOptions withOffset;
                withOffset.offset = review::FindClockOffset(r.record, checked, shown);
                Count(review::MarkLikelyMatches(r.record, shown, withOffset), r.truthRow, mine[size_t(r.kind)], false);
                review::MarkOptions oneEdit;
                oneEdit.oneEditRule = true;
                Count(review::MarkLikelyMatches(r.record, shown, oneEdit), r.truthRow, today[size_t(r.kind)], true);
                ++records;
            }
        }

        std::printf("Likely matches against the truth: %d records of 4 contests (CW, phone, RTTY, mixed),\n"
                    "40 logs of 500 QSOs each; marks by mode with the clock offset, beside the one-edit rule.\n\n",
                    records);
        std::printf("%-16s %8s  %-13s  %-13s  %-13s\n", "kind", "records", "recall", "false/record",
                    "best of found");
        std::printf("%-16s %8s  %-13s  %-13s  %-13s\n", "", "", "marks  1-edit", "marks  1-edit", "marks  1-edit");
        Tally allMine, allToday;
        std::vector<Goal> goals;
        for (int k = 0; k < contest::kBustKinds; ++k) {
            const Tally& m = mine[size_t(k)];
            const Tally& t = today[size_t(k)];
            if (m.records == 0)
                continue;
            allMine.Add(m);
            allToday.Add(t);
            const bool truth = m.withTruth > 0;
            std::printf("%-16s %8d  %-5s  %-5s   %-5s  %-5s   %-5s  %-5s\n",
                        std::string(contest::BustKindName(contest::BustKind(k))).c_str(), m.records,
                        truth ? Figure(m.Recall()).c_str() : "-", truth ? Figure(t.Recall()).c_str() : "-",
                        Figure(m.FalsePerRecord()).c_str(), Figure(t.FalsePerRecord()).c_str(),
                        truth ? Figure(m.BestRate()).c_str() : "-", truth ? Figure(t.BestRate()).c_str() : "-");
            if (truth)
                goals.push_back({"recall, " + std::string(contest::BustKindName(contest::BustKind(k))), m.Recall(),
                                 0.9, true});
        }
        std::printf("%-16s %8d  %-5s  %-5s   %-5s  %-5s   %-5s  %-5s\n\n", "overall", allMine.records,
                    Figure(allMine.Recall()).c_str(), Figure(allToday.Recall()).c_str(),
                    Figure(allMine.FalsePerRecord()).c_str(), Figure(allToday.FalsePerRecord()).c_str(),
                    Figure(allMine.BestRate()).c_str(), Figure(allToday.BestRate()).c_str());
        goals.insert(goals.begin(), {{"recall, overall", allMine.Recall(), 0.95, true},
                                     {"false marks per record", allMine.FalsePerRecord(), 0.5, false},
                                     {"true row the best mark, of found", allMine.BestRate(), 0.8, true}});

        std::printf("%-36s %7s  %-7s  %s\n", "goal", "value", "goal", "result");
        int misses = 0;
        for (const Goal& g : goals) {
            std::printf("%-36s %7s  %s %-4s  %s\n", g.what.c_str(), Figure(g.value).c_str(), g.atLeast ? ">=" : "<=",
                        Figure(g.goal).c_str(), g.Pass() ? "PASS" : "MISS");
            misses += !g.Pass();
        }
        return misses == 0 ? 0 : 2;
    } catch (const std::exception& e) {
        std::cerr << "quality benchmark failed: " << e.what() << "\n";
        return 1;
    }
}
