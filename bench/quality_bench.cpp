// How well the likely matches find the true row of a NIL record, on
// contests built as real ones are, with the truth kept (tools/busted_contest.h):
// CQ-zone contests in CW and RTTY, an ITU-zone contest in CW and phone,
// serial-number contests in CW and phone, and a contest where some stations
// send their state and the rest their power. The marks of each record
// against its true row, per kind of contest, per kind of error and overall,
// beside the plain rule (one edit in the call, same band and mode, ten
// minutes either side). Prints PASS or MISS beside each goal; status 2 when
// one is missed.

#include "platform/file_system.h"
#include "platform/text_file.h"
#include "review/cabrillo_time.h"
#include "review/likely_match.h"
#include "review/qso_fields.h"
#include "support/temp_folder.h"
#include "tools/busted_contest.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

struct Tally {
    int records = 0;
    int withTruth = 0;
    int found = 0;         // the true row marked
    int best = 0;          // the true row the best mark
    int falseMarks = 0;
    int lone = 0;          // records without a true row
    int loneMarked = 0;    // of them, with a mark
    int falseBest = 0;     // a best mark that is not the true row
    int followedRight = 0; // the best mark the true row, or no best and no true row

    void Add(const Tally& t)
    {
        records += t.records;
        withTruth += t.withTruth;
        found += t.found;
        best += t.best;
        falseMarks += t.falseMarks;
        lone += t.lone;
        loneMarked += t.loneMarked;
        falseBest += t.falseBest;
        followedRight += t.followedRight;
    }
    static double Share(int a, int b) { return b ? double(a) / b : 0; }
    double Recall() const { return Share(found, withTruth); }
    double FalsePerRecord() const { return Share(falseMarks, records); }
    double LoneMarked() const { return Share(loneMarked, lone); }
    double BestOfFound() const { return Share(best, found); }
    double FalseBest() const { return Share(falseBest, records); }
    double Right() const { return Share(followedRight, records); }
    double Wrong() const { return Share(falseBest, records); }
};

void Count(const review::LikelyMatches& marks, int truth, Tally& t)
{
    ++t.records;
    t.withTruth += truth >= 0;
    t.lone += truth < 0;
    t.loneMarked += truth < 0 && !marks.marks.empty();
    const review::LikelyMatch* best = marks.Best();
    for (const review::LikelyMatch& m : marks.marks) {
        if (m.row == truth) {
            ++t.found;
            t.best += best == &m;
        } else {
            ++t.falseMarks;
        }
    }
    // Following the best mark: Ctrl+Enter where one is given, Next NIL_
    // where none is.
    if (best)
        (best->row == truth ? t.followedRight : t.falseBest) += 1;
    else
        t.followedRight += truth < 0;
}

// The plain rule: one plain edit in the call (or none), same band and mode,
// ten minutes either side; the best only where it marks one row alone.
review::LikelyMatches PlainRule(const std::string& record, const std::vector<std::string>& lines)
{
    review::LikelyMatches result;
    const review::QsoFields r = review::ReadQso(record);
    if (!r.readable)
        return result;
    for (size_t i = 0; i < lines.size(); ++i) {
        const review::QsoFields f = review::ReadQso(lines[i]);
        if (!f.readable || f.band != r.band || !platform::EqualsIgnoringAsciiCase(f.mode, r.mode) ||
            std::abs(f.moment - r.moment) > 10 || !review::IsNearCall(f.workedCall, r.ownCall))
            continue;
        result.marks.push_back(review::LikelyMatch{int(i), 0, false, {}});
    }
    if (result.marks.size() == 1)
        result.marks[0].best = true;
    return result;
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

struct Contest {
    const char* name;
    const char* kind; // zone, serial, mixed
    contest::ExchangeKind exchange;
    contest::ContestModes modes;
};

void PrintRow(const std::string& label, const Tally& m, const Tally& p)
{
    auto pair = [](bool shown, double a, double b) {
        char text[32];
        if (shown)
            std::snprintf(text, sizeof text, "%5s %5s", Figure(a).c_str(), Figure(b).c_str());
        else
            std::snprintf(text, sizeof text, "%5s %5s", "-", "-");
        return std::string(text);
    };
    const bool truth = m.withTruth > 0, lone = m.lone > 0;
    std::printf("%-15s %5d  %s  %s  %s  %s  %s  %s  %s\n", label.c_str(), m.records,
                pair(truth, m.Recall(), p.Recall()).c_str(), pair(true, m.FalsePerRecord(), p.FalsePerRecord()).c_str(),
                pair(lone, m.LoneMarked(), p.LoneMarked()).c_str(),
                pair(truth, m.BestOfFound(), p.BestOfFound()).c_str(), pair(true, m.FalseBest(), p.FalseBest()).c_str(),
                pair(true, m.Right(), p.Right()).c_str(), pair(true, m.Wrong(), p.Wrong()).c_str());
}

} // namespace

int main()
{
    try {
        // QUELLNOR_QUALITY_SEED gives other contests of the same kinds.
        const char* seedText = std::getenv("QUELLNOR_QUALITY_SEED");
        const std::uint64_t seed = seedText ? std::strtoull(seedText, nullptr, 10) : 20261221;
        testing_support::TempFolder root;
        const Contest contests[] = {
            {"cq-cw", "zone", contest::ExchangeKind::CqZone, contest::ContestModes::Cw},
            {"cq-rtty", "zone", contest::ExchangeKind::CqZone, contest::ContestModes::Rtty},
            {"itu-mixed", "zone", contest::ExchangeKind::ItuZone, contest::ContestModes::Mixed},
            {"serial-cw", "serial", contest::ExchangeKind::Serial, contest::ContestModes::Cw},
            {"serial-ssb", "serial", contest::ExchangeKind::Serial, contest::ContestModes::Phone},
            {"state-power", "mixed", contest::ExchangeKind::StateOrPower, contest::ContestModes::Cw},
        };
        std::map<std::string, std::array<Tally, 2>> byContest, byKind;
        std::array<std::array<Tally, 2>, contest::kBustKinds> byError{};
        std::array<Tally, 2> all{};
        int logs = 0;
        for (const Contest& c : contests) {
            contest::RealisticContestOptions options;
            options.exchange = c.exchange;
            options.modes = c.modes;
            options.seed = seed;
            const std::string folder = root / c.name;
            const contest::BustedContest generated = contest::WriteRealisticContest(folder, options);
            logs += int(generated.logFiles.size());
            review::FolderClocks clocks;
            std::map<std::string, std::vector<std::string>> read;
            auto lines = [&](const std::string& name) -> const std::vector<std::string>& {
                auto it = read.find(name);
                if (it == read.end())
                    it = read.emplace(name, platform::ReadAllLines(folder + "/" + name)).first;
                return it->second;
            };
            for (const contest::BustedRecord& r : generated.records) {
                const std::vector<std::string>& shown = lines(r.correspondentLog);
                const std::vector<std::string>& checked = lines(r.recordLog);
                const review::LikelyMatches marks =
                    review::MarkRecordLikelyMatches(r.record, checked, shown, folder, clocks);
                const review::LikelyMatches plain = PlainRule(r.record, shown);
                for (Tally* t : {&byContest[c.name][0], &byKind[c.kind][0], &byError[size_t(r.kind)][0], &all[0]})
                    Count(marks, r.truthRow, *t);
                for (Tally* t : {&byContest[c.name][1], &byKind[c.kind][1], &byError[size_t(r.kind)][1], &all[1]})
                    Count(plain, r.truthRow, *t);
            }
        }

        std::printf("Likely matches against the truth: %d records of 6 contests, %d logs (150 each, 3,000\n"
                    "stations without a log; seed %llu); each pair of figures: the marks, then the plain rule.\n\n",
                    all[0].records, logs, static_cast<unsigned long long>(seed));
        std::printf("%-15s %5s  %-11s  %-11s  %-11s  %-11s  %-11s  %-11s  %-11s\n", "", "", "", "false", "lone",
                    "true row", "false best", "following", "following");
        std::printf("%-15s %5s  %-11s  %-11s  %-11s  %-11s  %-11s  %-11s  %-11s\n", "", "recs", "recall",
                    "marks/rec", "marked", "best/found", "/record", "best right", "best wrong");
        for (const Contest& c : contests)
            PrintRow(c.name, byContest[c.name][0], byContest[c.name][1]);
        std::printf("\n");
        for (const char* kind : {"zone", "serial", "mixed"})
            PrintRow(kind, byKind[kind][0], byKind[kind][1]);
        std::printf("\n");
        for (int k = 0; k < contest::kBustKinds; ++k)
            if (byError[size_t(k)][0].records > 0)
                PrintRow(std::string(contest::BustKindName(contest::BustKind(k))), byError[size_t(k)][0],
                         byError[size_t(k)][1]);
        PrintRow("overall", all[0], all[1]);
        std::printf("\n");

        const Tally& m = all[0];
        std::vector<Goal> goals = {
            {"recall, overall", m.Recall(), 0.97, true},
            {"lone records with a mark", m.LoneMarked(), 0.10, false},
            {"true row the best mark, of found", m.BestOfFound(), 0.95, true},
            {"false best marks per record", m.FalseBest(), 0.05, false},
        };
        for (int k = 0; k < contest::kBustKinds; ++k) {
            const Tally& t = byError[size_t(k)][0];
            if (t.withTruth > 0)
                goals.push_back({"recall, " + std::string(contest::BustKindName(contest::BustKind(k))), t.Recall(),
                                 0.9, true});
        }
        for (const char* kind : {"zone", "serial", "mixed"}) {
            const Tally& t = byKind[kind][0];
            goals.push_back({std::string("false marks per record, ") + kind, t.FalsePerRecord(), 0.3, false});
            goals.push_back({std::string("following the best, right, ") + kind, t.Right(), 0.95, true});
            goals.push_back({std::string("following the best, wrong, ") + kind, t.Wrong(), 0.01, false});
        }
        std::printf("%-40s %7s  %-7s  %s\n", "goal", "value", "goal", "result");
        int misses = 0;
        for (const Goal& g : goals) {
            std::printf("%-40s %7s  %s %-4s  %s\n", g.what.c_str(), Figure(g.value).c_str(), g.atLeast ? ">=" : "<=",
                        Figure(g.goal).c_str(), g.Pass() ? "PASS" : "MISS");
            misses += !g.Pass();
        }
        return misses == 0 ? 0 : 2;
    } catch (const std::exception& e) {
        std::cerr << "quality benchmark failed: " << e.what() << "\n";
        return 1;
    }
}
