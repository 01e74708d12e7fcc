// The clock offset of a pair of logs.

#include "review/clock_offset.h"

#include "likely_match_fixture.h"
#include "review_fixture.h"

#include <ostream>

namespace {

using namespace review_testing;
using namespace likely_match_testing;

// --- The clock offset --------------------------------------------------------------

// Q1AA's log (checked) and Q2BB's (shown): the pair's other QSOs, Q2BB's
// clock `offset` minutes off, `pairs` of them.
struct PairLogs {
    std::vector<std::string> checked, shown;
};

PairLogs MakePairLogs(const std::vector<int>& offsets)
{
    PairLogs logs;
    const char* times[] = {"0100", "0300", "0500", "1000", "1300", "1600"};
    for (size_t i = 0; i < offsets.size(); ++i) {
        Fields mine = RecordFields();
        mine.time = times[i];
        mine.code = "_OK_";
        logs.checked.push_back(Line(mine));
        Fields theirs = RowFields();
        theirs.worked = "Q1AA";
        const int minute = std::stoi(std::string(times[i]).substr(0, 2)) * 60 + offsets[i];
        theirs.time = {char('0' + minute / 600), char('0' + minute / 60 % 10), char('0' + minute % 60 / 10),
                       char('0' + minute % 10)};
        theirs.code = "_OK_";
        logs.shown.push_back(Line(theirs));
    }
    Fields record = RecordFields(); // the record itself, in the checked log, has no counterpart
    logs.checked.push_back(Line(record));
    return logs;
}

TEST(ClockOffset, IsTheMedianWhenTwoAgree)
{
    struct Case {
        const char* label;
        std::vector<int> offsets;
        bool known;
        int minutes;
    } cases[] = {
        {"whole_hour", {60, 60, 61}, true, 60},
        {"drift", {5, 6, 7, 6}, true, 6},
        {"hour_back", {-60, -59}, true, -59},
        {"one_pair_only", {60}, false, 0},
        {"none_agree", {5, 30}, false, 0},
        {"one_outlier", {6, 6, 45}, true, 6},
        {"none", {}, false, 0},
    };
    const std::string record = review::UpperCase(Line(RecordFields()));
    for (const Case& c : cases) {
        const PairLogs logs = MakePairLogs(c.offsets);
        const review::ClockOffset offset = review::FindClockOffset(record, logs.checked, logs.shown);
        EXPECT_EQ(offset.known, c.known) << c.label;
        EXPECT_EQ(offset.pairs, int(c.offsets.size())) << c.label;
        if (c.known) {
            EXPECT_EQ(offset.minutes, c.minutes) << c.label;
        }
    }
}

TEST(ClockOffset, PairsOnlyQsosOfTheSameBandAndMode)
{
    PairLogs logs = MakePairLogs({60, 60});
    for (std::string& line : logs.shown)
        line.replace(line.find(" CW "), 4, " PH ");
    const std::string record = review::UpperCase(Line(RecordFields()));
    EXPECT_FALSE(review::FindClockOffset(record, logs.checked, logs.shown).known);
}

TEST(ClockOffset, CentresTheWindow)
{
    const PairLogs logs = MakePairLogs({62, 61, 62});
    Fields row = RowFields(); // Q1AB, 62 minutes after the record by Q2BB's clock
    row.time = "0804";
    std::vector<std::string> shown = logs.shown;
    shown.push_back(Line(row));
    const std::string record = review::UpperCase(Line(RecordFields()));
    for (const review::LikelyMatch& m : review::MarkLikelyMatches(record, shown).marks)
        ADD_FAILURE() << shown[size_t(m.row)] << " " << m.reason;

    review::MarkOptions options;
    options.offset = review::FindClockOffset(record, logs.checked, shown);
    ASSERT_TRUE(options.offset.known);
    EXPECT_EQ(options.offset.minutes, 62);
    const review::LikelyMatches marks = review::MarkLikelyMatches(record, shown, options);
    ASSERT_EQ(marks.marks.size(), 1u);
    EXPECT_EQ(marks.marks[0].row, int(shown.size()) - 1);
    EXPECT_EQ(marks.marks[0].reason,
              "call Q1AB, one letter from Q1AA; 62 min after the record (clock offset of this log +62 min); "
              "same band and mode");
}

} // namespace
