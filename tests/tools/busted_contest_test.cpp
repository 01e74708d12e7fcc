// The busted contest keeps the truth: each record is where it says, and
// its true row is the correspondent's line of the same contact, busted the
// way its kind says.

#include "tools/busted_contest.h"

#include "platform/text_file.h"
#include "review/likely_match.h"
#include "review/log_line.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using contest::BustKind;

// The fields of a QSO line, split at blanks.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> f;
    size_t at = 0;
    while (at < line.size()) {
        const size_t blank = line.find(' ', at);
        const size_t end = blank == std::string::npos ? line.size() : blank;
        // Runs of blanks add no empty fields, so a column keeps its number however wide the
        // padding before it is.
        if (end > at)
            f.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return f;
}

// Minutes counted from the day of the month in field 3 and the hhmm time in field 4: day 02 at
// 0130 gives 2880 + 60 + 30 = 2970. Month and year are left out, so a difference between two lines
// is right only within one month.
int Minutes(const std::vector<std::string>& f)
{
    return std::stoi(f[3].substr(8, 2)) * 1440 + std::stoi(f[4].substr(0, 2)) * 60 + std::stoi(f[4].substr(2, 2));
}

// Compares place by place up to the end of the shorter text and ignores the rest, so "QO5BDA" and
// "QO5BDAX" differ in 0 places. Where the length matters the callers check it separately.
size_t Differing(const std::string& a, const std::string& b)
{
    size_t n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += a[i] != b[i];
    return n;
}

// Writes one contest for each of the four modes into a subfolder of its own, then follows each
// record through the logs as they stand on disk: first to its own row, then to the true row in the
// correspondent's log. The checks common to the kinds come first, then those of the single kind,
// and last the clocks.
TEST(BustedContest, KeepsTheTruthOfEveryRecord)
{
    testing_support::TempFolder folder;
    for (contest::ContestModes modes : {contest::ContestModes::Cw, contest::ContestModes::Phone,
                                        contest::ContestModes::Rtty, contest::ContestModes::Mixed}) {
        contest::BustedContestOptions options;
        options.modes = modes;
        options.logs = 12;
        options.qsosPerLog = 120;
        options.records = 60;
        options.seed = 7 + int(modes);
        std::string name = "contest";
        name += std::to_string(int(modes));
        const std::string dir = folder / name;
        const contest::BustedContest generated = contest::WriteBustedContest(dir, options);
        ASSERT_EQ(generated.records.size(), 60u);
        std::set<BustKind> kinds;
        for (const contest::BustedRecord& r : generated.records) {
            kinds.insert(r.kind);
            const std::vector<std::string> log = platform::ReadAllLines(dir + "/" + r.recordLog);
            // This has to stop the test, because the next line uses the row as an index.
            ASSERT_LT(r.recordRow, log.size());
            EXPECT_EQ(log[r.recordRow], r.record);
            EXPECT_TRUE(review::IsNilRecord(r.record));
            EXPECT_EQ(review::CallToFileName(review::ExtractWorkedCall(r.record)) + ".cbr", r.correspondentLog);
            const std::vector<std::string> corr = platform::ReadAllLines(dir + "/" + r.correspondentLog);
            const std::vector<std::string> rec = Fields(r.record);
            // There is no true row to look at, so -1 must not reach the indexing below.
            if (r.kind == BustKind::NoCounterpart) {
                EXPECT_EQ(r.truthRow, -1);
                continue;
            }
            ASSERT_GE(r.truthRow, 0);
            ASSERT_LT(size_t(r.truthRow), corr.size());
            const std::vector<std::string> row = Fields(corr[size_t(r.truthRow)]);
            // The checks below reach up to field 12, hence at least 13 fields.
            ASSERT_GE(row.size(), 13u) << corr[size_t(r.truthRow)];
            EXPECT_EQ(row[2], rec[2]) << "same mode";
            // The same contact seen from the other end matches crosswise. Field 5 holds the call
            // of the log's own station and field 8 the call it worked, so the correspondent's
            // field 5 is the record's field 8. In the same way its field 10 is compared with the
            // record's field 7 for the exchange.
            EXPECT_EQ(row[5], rec[8]) << "logged by the correspondent";
            EXPECT_EQ(row[8], r.truthCall);
            EXPECT_NE(row[8], rec[5]) << "the record's own call, busted";
            EXPECT_EQ(row[12], "????");
            const int apart = std::abs(Minutes(row) - Minutes(rec));
            const std::string& truth = rec[5];
            switch (r.kind) {
            case BustKind::Morse:
            case BustKind::Sound:
            case BustKind::ZeroO:
                // Equal length is needed beside the count of differing places, since that count
                // says nothing about a longer tail. Together they mean that exactly one character
                // was replaced.
                EXPECT_EQ(r.truthCall.size(), truth.size());
                EXPECT_EQ(Differing(r.truthCall, truth), 1u) << r.truthCall << " " << truth;
                break;
            case BustKind::Morse2:
            case BustKind::Sound2:
                EXPECT_EQ(Differing(r.truthCall, truth), 2u) << r.truthCall << " " << truth;
                break;
            case BustKind::Spacing:
                // The bust adds or drops one character, which moves what follows, so counting
                // differing places would tell little.
                EXPECT_EQ(std::abs(int(r.truthCall.size()) - int(truth.size())), 1) << r.truthCall << " " << truth;
                break;
            case BustKind::Shift:
                // Only the length is fixed for this kind; how many characters change is left open.
                EXPECT_EQ(r.truthCall.size(), truth.size());
                break;
            case BustKind::Typo2:
                EXPECT_EQ(row[10], rec[7]) << "the exchange right";
                break;
            case BustKind::Exchange:
                EXPECT_NE(row[10], rec[7]) << "the exchange busted";
                break;
            case BustKind::Drift:
                // Both limits are strict and the minutes are whole, so 9 to 44 pass.
                EXPECT_GT(apart, 8);
                EXPECT_LT(apart, 45);
                break;
            case BustKind::Hour:
                EXPECT_GT(apart, 40);
                break;
            default:
                break;
            }
            // The two kinds that move the clock have their own limits above; every other kind with
            // a true row must stay within 10 minutes.
            if (r.kind != BustKind::Drift && r.kind != BustKind::Hour) {
                EXPECT_LE(apart, 10) << "clocks close enough";
            }
        }
        EXPECT_GE(kinds.size(), 5u) << "the errors vary";
    }
}

// The busts of each kind are the ones the mode makes likely: the marks
// take them as such.
TEST(BustedContest, BustsAsTheModeMakesThem)
{
    struct Case {
        BustKind kind;
        review::ModeClass mode;
        review::Difference seen;
    } cases[] = {
        {BustKind::Sound, review::ModeClass::Phone, review::Difference::Sound},
        {BustKind::Shift, review::ModeClass::Rtty, review::Difference::Shift},
        {BustKind::ZeroO, review::ModeClass::Rtty, review::Difference::ZeroO},
        {BustKind::Spacing, review::ModeClass::Cw, review::Difference::Spacing},
    };
    for (const Case& c : cases) {
        // Twenty values of `pick` for each kind. Each must change the call, and CompareTexts must
        // name the change as expected when given the mode of the case.
        for (uint64_t pick = 1; pick <= 20; ++pick) {
            const std::string busted = contest::BustCall("QO5BDA", c.kind, pick);
            EXPECT_NE(busted, "QO5BDA");
            EXPECT_EQ(review::CompareTexts(busted, "QO5BDA", c.mode).kind, c.seen)
                << contest::BustKindName(c.kind) << " " << busted;
        }
    }
}

// --- Contests as real ones are -------------------------------------------------------

// The truth of every record, the cross-check's codes, and the shape of a
// real contest: a few one-edit neighbours for a call, busy hours of 60 to
// 150 QSOs, clocks mostly right, pairs meeting once or twice.
TEST(RealisticContest, KeepsTheTruthAndTheShapeOfARealContest)
{
    testing_support::TempFolder folder;
    const struct {
        contest::ExchangeKind exchange;
        contest::ContestModes modes;
    } kinds[] = {{contest::ExchangeKind::CqZone, contest::ContestModes::Cw},
                 {contest::ExchangeKind::Serial, contest::ContestModes::Phone},
                 {contest::ExchangeKind::StateOrPower, contest::ContestModes::Rtty}};
    for (const auto& k : kinds) {
        contest::RealisticContestOptions options;
        options.exchange = k.exchange;
        options.modes = k.modes;
        options.records = 150; // 150 logs, 3,000 stations without one
        options.seed = 11 + int(k.exchange);
        // The first two letters of the exchange's name make the folder name, so a kind added here
        // must differ from the others in them, or two contests would be written to the same
        // folder.
        const std::string dir = folder / std::string(contest::ExchangeKindName(k.exchange)).substr(0, 2);
        const contest::BustedContest generated = contest::WriteRealisticContest(dir, options);
        ASSERT_EQ(generated.logFiles.size(), 150u);
        ASSERT_EQ(generated.records.size(), 150u);
        std::set<BustKind> kinds;
        // The logs are read once and kept by file name, because the records, the busy hours and
        // the clocks below all draw on them.
        std::map<std::string, std::vector<std::string>> logs;
        for (const std::string& name : generated.logFiles)
            logs[name] = platform::ReadAllLines(dir + "/" + name);
        for (const contest::BustedRecord& r : generated.records) {
            kinds.insert(r.kind);
            const std::vector<std::string>& log = logs.at(r.recordLog);
            ASSERT_LT(r.recordRow, log.size());
            EXPECT_EQ(log[r.recordRow], r.record);
            EXPECT_TRUE(review::IsNilRecord(r.record));
            if (r.kind == BustKind::NoCounterpart) {
                EXPECT_EQ(r.truthRow, -1);
                continue;
            }
            const std::vector<std::string>& corr = logs.at(r.correspondentLog);
            ASSERT_GE(r.truthRow, 0);
            const std::vector<std::string> row = Fields(corr[size_t(r.truthRow)]);
            const std::vector<std::string> rec = Fields(r.record);
            ASSERT_GE(row.size(), 13u);
            EXPECT_EQ(row[8], r.truthCall);
            EXPECT_EQ(row[5], rec[8]) << "logged by the correspondent";
            EXPECT_EQ(row[2], rec[2]) << "same mode";
            // A line naming a log that does not hold it is NIL_, one naming
            // a station without a log ????.
            const bool hasLog = logs.count(review::CallToFileName(review::UpperCase(r.truthCall)) + ".cbr") ||
                                logs.count(contest::FileNameOfCall(r.truthCall) + ".cbr");
            EXPECT_EQ(row[12], hasLog ? "NIL_" : "????") << corr[size_t(r.truthRow)];
            // Here the time is at fault and not the call, so the calls must agree and the times
            // must lie at least 9 minutes apart. In the other kinds the call is what differs.
            if (r.kind == BustKind::Clock) {
                EXPECT_EQ(r.truthCall, rec[5]) << "the call logged right";
                EXPECT_GT(std::abs(Minutes(row) - Minutes(rec)), 8);
            } else {
                EXPECT_NE(r.truthCall, rec[5]) << "the record's own call, busted";
            }
            if (r.kind == BustKind::CallExchange) {
                EXPECT_NE(row[10], rec[7]) << "the exchange busted";
            }
        }
        EXPECT_GE(kinds.size(), 6u) << "the errors vary";

        // Busy hours: the most QSOs a log has in one clock hour.
        std::vector<int> busiest;
        std::map<std::pair<std::string, std::string>, int> meetings; // pair of calls
        for (const auto& [name, lines] : logs) {
            std::map<int, int> perHour;
            for (const std::string& line : lines) {
                if (!review::IsQsoLine(line))
                    continue;
                const std::vector<std::string> f = Fields(line);
                // The key counts hours through the days, which keeps the same hour of two days
                // apart: day 02 at 0130 is 2970 minutes and falls in hour 49, day 01 at 0130 in
                // hour 25.
                ++perHour[Minutes(f) / 60];
                // Only rows coded _OK_ count as meetings. The pair is ordered, own call first, so
                // the two logs of a contact count it under separate keys and do not double each
                // other.
                if (f[12] == "_OK_")
                    ++meetings[{f[5], f[8]}];
            }
            int most = 0;
            for (const auto& [hour, n] : perHour)
                most = std::max(most, n);
            busiest.push_back(most);
        }
        std::sort(busiest.begin(), busiest.end());
        // With 150 logs this is element 75 of the sorted counts, so the limits bind the middle log
        // and leave room for very quiet or very busy ones.
        EXPECT_GE(busiest[busiest.size() / 2], 60);
        EXPECT_LE(busiest[busiest.size() / 2], 250);
        // Pairs of logs that met: mostly once or twice.
        int fewTimes = 0;
        for (const auto& [pair, n] : meetings)
            fewTimes += n <= 2;
        // At least 80 percent of the pairs, rounded down: 101 pairs ask for 80.
        EXPECT_GE(fewTimes, int(meetings.size()) * 8 / 10);

        // The clocks, learnt against the folder: mostly right, a few off.
        review::FolderClocks clocks;
        // The clocks are learnt from the files on disk, and this must come before any of them is
        // asked for below.
        clocks.Learn(dir);
        int right = 0, known = 0, far = 0;
        for (const auto& [name, lines] : logs) {
            const review::LogClock* c = clocks.Of(Fields(lines.at(30))[5]);
            ASSERT_NE(c, nullptr) << name;
            // Each condition adds 0 or 1. The minutes are counted only where the clock is known.
            known += c->known;
            right += c->known && std::abs(c->minutes) == 0;
            far += c->known && std::abs(c->minutes) > 10;
        }
        EXPECT_GE(known, 140);
        EXPECT_GE(right, 110);
        // The upper limit matters as well: of 150 logs more than 140 exact clocks would leave too
        // few that are off.
        EXPECT_LE(right, 140);
        EXPECT_LE(far, 20);
    }
}

// Calls of popular prefixes: a call has a few others one edit away, as in
// a real contest (the median about 3).
TEST(RealisticContest, CallsHaveAFewNeighboursOneEditAway)
{
    // As many calls as the contest above has stations: 150 with a log and 3,000 without.
    const std::vector<std::string> calls = contest::RealisticCalls(3150, 5);
    ASSERT_EQ(std::set<std::string>(calls.begin(), calls.end()).size(), calls.size());
    std::vector<int> neighbours;
    // The first 300 calls are each compared with all 3150, which takes 945,000 comparisons instead
    // of nearly ten million for the whole set.
    for (size_t i = 0; i < 300; ++i) {
        int n = 0;
        // The call itself is left out by its index, which is enough because the calls were found
        // to be distinct above.
        for (size_t j = 0; j < calls.size(); ++j)
            n += j != i && review::IsNearCall(calls[i], calls[j]);
        neighbours.push_back(n);
    }
    std::sort(neighbours.begin(), neighbours.end());
    // Element 150 of the 300 sorted counts stands for the median.
    EXPECT_GE(neighbours[150], 2);
    EXPECT_LE(neighbours[150], 5);
    // The smallest count comes first after the sort, so 0 here means that at least one of the 300
    // calls stands alone.
    EXPECT_EQ(neighbours.front(), 0) << "some calls have no neighbour at all";
}

} // namespace
