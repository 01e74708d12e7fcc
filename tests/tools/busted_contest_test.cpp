// The busted contest keeps the truth: each record is where it says, and
// its true row is the correspondent's line of the same contact, busted the
// way its kind says.

#include "tools/busted_contest.h"

#include "platform/text_file.h"
#include "review/likely_match.h"
#include "review/log_line.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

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
        if (end > at)
            f.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return f;
}

int Minutes(const std::vector<std::string>& f)
{
    return std::stoi(f[3].substr(8, 2)) * 1440 + std::stoi(f[4].substr(0, 2)) * 60 + std::stoi(f[4].substr(2, 2));
}

size_t Differing(const std::string& a, const std::string& b)
{
    size_t n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += a[i] != b[i];
    return n;
}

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
            ASSERT_LT(r.recordRow, log.size());
            EXPECT_EQ(log[r.recordRow], r.record);
            EXPECT_TRUE(review::IsNilRecord(r.record));
            EXPECT_EQ(review::CallToFileName(review::ExtractWorkedCall(r.record)) + ".cbr", r.correspondentLog);
            const std::vector<std::string> corr = platform::ReadAllLines(dir + "/" + r.correspondentLog);
            const std::vector<std::string> rec = Fields(r.record);
            if (r.kind == BustKind::NoCounterpart) {
                EXPECT_EQ(r.truthRow, -1);
                continue;
            }
            ASSERT_GE(r.truthRow, 0);
            ASSERT_LT(size_t(r.truthRow), corr.size());
            const std::vector<std::string> row = Fields(corr[size_t(r.truthRow)]);
            ASSERT_GE(row.size(), 13u) << corr[size_t(r.truthRow)];
            EXPECT_EQ(row[2], rec[2]) << "same mode";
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
                EXPECT_EQ(r.truthCall.size(), truth.size());
                EXPECT_EQ(Differing(r.truthCall, truth), 1u) << r.truthCall << " " << truth;
                break;
            case BustKind::Morse2:
            case BustKind::Sound2:
                EXPECT_EQ(Differing(r.truthCall, truth), 2u) << r.truthCall << " " << truth;
                break;
            case BustKind::Spacing:
                EXPECT_EQ(std::abs(int(r.truthCall.size()) - int(truth.size())), 1) << r.truthCall << " " << truth;
                break;
            case BustKind::Shift:
                EXPECT_EQ(r.truthCall.size(), truth.size());
                break;
            case BustKind::Typo2:
                EXPECT_EQ(row[10], rec[7]) << "the exchange right";
                break;
            case BustKind::Exchange:
                EXPECT_NE(row[10], rec[7]) << "the exchange busted";
                break;
            case BustKind::Drift:
                EXPECT_GT(apart, 8);
                EXPECT_LT(apart, 45);
                break;
            case BustKind::Hour:
                EXPECT_GT(apart, 40);
                break;
            default:
                break;
            }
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
        for (uint64_t pick = 1; pick <= 20; ++pick) {
            const std::string busted = contest::BustCall("QO5BDA", c.kind, pick);
            EXPECT_NE(busted, "QO5BDA");
            EXPECT_EQ(review::CompareTexts(busted, "QO5BDA", c.mode).kind, c.seen)
                << contest::BustKindName(c.kind) << " " << busted;
        }
    }
}

} // namespace
