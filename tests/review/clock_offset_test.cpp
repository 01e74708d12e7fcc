// The clock offset of a pair of logs.

#include "review/clock_offset.h"
#include "review/clocks_learning.h"

#include "likely_match_fixture.h"
#include "review_fixture.h"

#include <atomic>
#include <cctype>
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

namespace {

using namespace review_testing;
using namespace likely_match_testing;

// --- The folder's clocks -----------------------------------------------------------

// A folder of five logs, Q1AA to Q5EE, each pair meeting once on each of a
// few bands at times of the true clock; the logs' clocks are `clocks`
// minutes ahead. Every QSO "_OK_" on both sides.
struct ClockFolder {
    testing_support::TempFolder folder;
    std::vector<std::string> calls = {"Q1AA", "Q2BB", "Q3CC", "Q4DD", "Q5EE"};

    explicit ClockFolder(const std::vector<int>& clocks)
    {
        const char* freqs[] = {"3510", "7010", "14010", "21010"};
        std::vector<std::vector<std::string>> lines(calls.size());
        int minute = 60;
        for (size_t a = 0; a < calls.size(); ++a)
            for (size_t b = a + 1; b < calls.size(); ++b)
                for (const char* freq : freqs) {
                    minute += 7;
                    for (size_t side = 0; side < 2; ++side) {
                        const size_t me = side == 0 ? a : b, you = side == 0 ? b : a;
                        const int at = minute + clocks[me];
                        Fields f;
                        f.freq = freq;
                        f.time = {char('0' + at / 600), char('0' + at / 60 % 10), char('0' + at % 60 / 10),
                                  char('0' + at % 10)};
                        f.own = calls[me];
                        f.worked = calls[you];
                        f.sent = "14";
                        f.received = "14";
                        f.code = "_OK_";
                        lines[me].push_back(Line(f));
                    }
                }
        for (size_t i = 0; i < calls.size(); ++i) {
            lines[i].push_back("END-OF-LOG:");
            std::string name = calls[i];
            for (char& c : name)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            folder.Write(name + ".cbr", Header(calls[i]) + CrLf(lines[i]));
        }
        folder.Write("rules.txt", "no log here\r\n");
    }
};

TEST(FolderClocks, LearnEachLogsClockAgainstTheWholeFolder)
{
    ClockFolder f({0, 21, 0, -2, 60});
    review::FolderClocks clocks;
    clocks.Learn(f.folder.path());
    const struct {
        const char* call;
        int minutes;
    } expected[] = {{"Q1AA", 0}, {"q2bb", 21}, {"Q3CC", 0}, {"Q4DD", -2}, {"Q5EE", 60}};
    for (const auto& e : expected) {
        const review::LogClock* c = clocks.Of(e.call);
        ASSERT_NE(c, nullptr) << e.call;
        EXPECT_TRUE(c->known) << e.call;
        EXPECT_EQ(c->minutes, e.minutes) << e.call;
        EXPECT_EQ(c->qsos, 16) << e.call << ": four bands with each of four logs";
        EXPECT_EQ(c->logs, 4) << e.call;
    }
    EXPECT_EQ(clocks.Of("Q9ZZ"), nullptr);

    const review::ClockOffset between = clocks.Between("Q1AA", "Q2BB");
    ASSERT_TRUE(between.known);
    EXPECT_EQ(between.minutes, 21);
    EXPECT_EQ(between.folderReason, "clock of q2bb.cbr +21 min, from 16 QSOs with 4 logs");
    const review::ClockOffset both = clocks.Between("Q4DD", "Q5EE");
    EXPECT_EQ(both.minutes, 62);
    EXPECT_EQ(
        both.folderReason,
        "clock of q5ee.cbr +60 min, from 16 QSOs with 4 logs, clock of q4dd.cbr -2 min, from 16 QSOs with 4 logs");
    EXPECT_FALSE(clocks.Between("Q1AA", "Q9ZZ").known);
}

// Clocks learnt on a thread of their own are those learnt here; while they
// are awaited nothing is known of them and nothing learns them over.
TEST(FolderClocks, LearntOnAThreadOfTheirOwnAsHere)
{
    ClockFolder f({0, 21, 0, -2, 60});
    review::FolderClocks here;
    here.Learn(f.folder.path());

    review::FolderClocks awaited;
    awaited.Await(f.folder.path());
    awaited.Learn(f.folder.path());
    EXPECT_TRUE(awaited.Awaiting());
    EXPECT_TRUE(awaited.Knows(f.folder.path()));
    EXPECT_EQ(awaited.Of("Q2BB"), nullptr);
    EXPECT_EQ(awaited.Logged("Q1AA"), -1) << "unknown, not a call nobody logged";

    review::ClocksLearning learning;
    learning.HandTo(awaited); // none pending: nothing happens
    EXPECT_TRUE(awaited.Awaiting());
    std::atomic<int> reported{0};
    learning.Begin(
        f.folder.path(), [&reported] { ++reported; }, 3);
    EXPECT_TRUE(learning.Pending());
    learning.HandTo(awaited);
    EXPECT_FALSE(learning.Pending());
    EXPECT_EQ(reported, 1);
    EXPECT_FALSE(awaited.Awaiting());
    for (const char* call : {"Q1AA", "Q2BB", "Q3CC", "Q4DD", "Q5EE"}) {
        ASSERT_NE(awaited.Of(call), nullptr) << call;
        EXPECT_EQ(awaited.Of(call)->minutes, here.Of(call)->minutes) << call;
        EXPECT_EQ(awaited.Of(call)->qsos, here.Of(call)->qsos) << call;
        EXPECT_EQ(awaited.Of(call)->logs, here.Of(call)->logs) << call;
        EXPECT_EQ(awaited.Logged(call), here.Logged(call)) << call;
    }
    EXPECT_EQ(awaited.Between("Q4DD", "Q5EE").folderReason, here.Between("Q4DD", "Q5EE").folderReason);

    // Begun again at once on another folder: the first learning ends
    // before the second begins, and only the second is handed on.
    ClockFolder other({0, 0, 5, 0, 0});
    learning.Begin(f.folder.path());
    learning.Begin(other.folder.path());
    EXPECT_EQ(learning.Folder(), other.folder.path());
    review::FolderClocks second;
    second.Await(other.folder.path());
    learning.HandTo(second);
    EXPECT_EQ(second.Of("Q3CC")->minutes, 5);
    EXPECT_EQ(second.Of("Q2BB")->minutes, 0);
}

// Only QSOs both sides matched count: a log whose lines the cross-check
// did not match has no clock, and lines of other codes are passed over.
TEST(FolderClocks, RestOnlyOnQsosMatchedOnBothSides)
{
    ClockFolder f({0, 21, 0, 0, 0});
    std::string bytes = ReadBytes(f.folder / "q2bb.cbr");
    for (size_t at = bytes.find("_OK_"); at != std::string::npos; at = bytes.find("_OK_", at))
        bytes.replace(at, 4, "????");
    f.folder.Write("q2bb.cbr", bytes);
    review::FolderClocks clocks;
    clocks.Learn(f.folder.path());
    ASSERT_NE(clocks.Of("Q2BB"), nullptr);
    EXPECT_FALSE(clocks.Of("Q2BB")->known);
    EXPECT_TRUE(clocks.Of("Q1AA")->known);
    EXPECT_EQ(clocks.Of("Q1AA")->qsos, 12) << "the QSOs with Q2BB are not matched";
    EXPECT_FALSE(clocks.Between("Q1AA", "Q2BB").known);
    // Every QSO line counts for the calls it names, whatever its code.
    EXPECT_EQ(clocks.Logged("q1aa"), 16);
    EXPECT_EQ(clocks.Logged("Q9ZZ"), 0);
}

// A record whose pair never met again: the folder's clocks centre the
// window, and the reason says what they rest on.
TEST(FolderClocks, CentreTheWindowWhenThePairsOwnOffsetIsUnknown)
{
    ClockFolder f({0, 21, 0, 0, 0});
    Fields record = RecordFields(); // Q1AA, 0702 by its right clock
    Fields row = RowFields();       // Q1AB in Q2BB's log, 21 minutes ahead
    row.time = "0723";
    const std::string recordLine = review::UpperCase(Line(record));
    const std::vector<std::string> checked = {recordLine};
    const std::vector<std::string> shown = {Line(row)};
    review::FolderClocks clocks;
    const review::LikelyMatches marks =
        review::MarkRecordLikelyMatches(recordLine, checked, shown, f.folder.path(), clocks);
    ASSERT_EQ(marks.marks.size(), 1u);
    EXPECT_TRUE(marks.offset.known);
    EXPECT_EQ(marks.offset.minutes, 21);
    EXPECT_EQ(marks.marks[0].reason,
              "call Q1AB, one letter from Q1AA; 21 min after the record (clock of q2bb.cbr +21 min, from 16 QSOs "
              "with 4 logs); same band and mode; no other log names Q1AB");
}

} // namespace

namespace {

using namespace likely_match_testing;

// Files that are no logs, and logs that cannot be read, hold no QSO: the
// clocks of the others are learnt all the same.
TEST(FolderClocks, PassOverFilesThatAreNoLogs)
{
    ClockFolder f({0, 5, 0, 0, 0});
    f.folder.Write("empty.cbr", "");
    f.folder.Write("binary.cbr", std::string("\0\xff\r\n\r\rQSO:\0", 12) + std::string(70000, 'x'));
    f.folder.Write("broken.cbr", "QSO:\r\nQSO: 3510\r\nQSO:  3510 CW 2007-08-05 0702 Q1AA ###  _OK_\r\n"
                                 "QSO:  3510 CW 2007-08-05 0702 Q1AA 599 14 Q2BB 599 14 ###\r\n");
    f.folder.MakeFolder("missed");
    review::FolderClocks clocks;
    clocks.Learn(f.folder.path());
    ASSERT_NE(clocks.Of("Q2BB"), nullptr);
    EXPECT_TRUE(clocks.Of("Q2BB")->known);
    EXPECT_EQ(clocks.Of("Q2BB")->minutes, 5);
    EXPECT_EQ(clocks.Of("Q2BB")->qsos, 16);
    // broken.cbr's lines give Q1AA as their own call too: Q1AA's log is
    // the one named after it.
    ASSERT_NE(clocks.Of("q1aa"), nullptr);
    EXPECT_EQ(clocks.Of("q1aa")->file, "q1aa.cbr");
    EXPECT_TRUE(clocks.Of("q1aa")->known);

    // A folder that cannot be listed has no clocks, and marks need none.
    review::FolderClocks none;
    none.Learn(f.folder / "no-such-folder");
    EXPECT_EQ(none.Of("Q2BB"), nullptr);
    EXPECT_FALSE(none.Between("Q1AA", "Q2BB").known);
    EXPECT_EQ(none.Logged("Q1AA"), 0);
}

} // namespace
