// The folder's NIL records in one pass: the same records the walk stops at,
// their states from the journal, the journal followed as another process
// appends to it, filtering and sorting, and the jump to a record.

#include "review/nil_records.h"

#include "platform/file_snapshot.h"
#include "platform/file_system.h"
#include "review/call_find.h"
#include "review/journal.h"
#include "review/journaled_review.h"
#include "review/log_line.h"
#include "review/own_log.h"
#include "review/record_jump.h"
#include "review/review.h"
#include "review_fixture.h"
#if !defined(_WIN32)
#include "support/child_process.h"
#endif
#include "tools/contest_generator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <tuple>

namespace {

// Runs `body` as another writer of the folder: a forked process; on
// Windows, which has no fork, this process, through the same appends.
int AsAnotherWriter(const std::function<int()>& body)
{
#if defined(_WIN32)
    return body();
#else
    return testing_support::RunInChild(body);
#endif
}

using review::NilRecords;
using review::RecordColumn;
using review::RecordState;
using review_testing::Header;
using review_testing::Qso;
using testing_support::CrLf;

// (log, line, record) of every record, in order.
using Found = std::vector<std::tuple<std::string, size_t, std::string>>;

Found FromTable(const NilRecords& records)
{
    Found found;
    for (size_t i = 0; i < records.size(); ++i)
        found.emplace_back(std::string(records.Log(i)), records.Line(i), std::string(records.Text(i)));
    return found;
}

// What the walk itself stops at: Start, then Next NIL_ up to the end.
Found FromWalk(testing_support::HeadlessView& view)
{
    Found found;
    review::ReviewState state;
    review::Start(state, view.view);
    while (!state.Completed) {
        if (!view.topLine.IsEmpty())
            found.emplace_back(std::string(platform::NameOf(state.CheckedLog.Path())), state.CheckedLog.LinesRead(),
                               state.CurrentLine);
        review::NextNil(state, view.view);
    }
    return found;
}

NilRecords Read(testing_support::HeadlessView& view)
{
    NilRecords records;
    records.Read(view.directory.Path(), view.fileList.names);
    return records;
}

class NilRecordsTest : public testing::Test {
protected:
    void ShowFolder() { view.ShowFolder(folder.path()); }
    testing_support::TempFolder folder;
    testing_support::HeadlessView view;
};

// The line ends, letter cases and end marks the walk's reader knows: the
// pass finds what the walk stops at, at the same lines.
TEST_F(NilRecordsTest, FindsWhatTheWalkStopsAt)
{
    const std::string a = Qso("05", "0702", "Q1AA", "Q2BB", "NIL_");
    const std::string b = Qso("05", "0703", "Q1AA", "Q3CC", "nil_"); // lower case
    const std::string c = Qso("05", "0704", "Q1AA", "Q4DD", "_OK_");
    folder.Write("q1aa.cbr", Header("Q1AA") + CrLf({a, c, b}));
    // CR alone ends a line, a lone LF is an ordinary byte; a tag needs its
    // blank; a line with two tags is one record.
    std::string split = Qso("05", "0711", "Q2BB", "Q1AA", "NIL_");
    split.replace(split.find("Q2BB"), 4, "Q2\nBB");
    folder.Write("q2bb.LOG", "START-OF-LOG: 3.0\r" + Qso("05", "0710", "Q2BB", "Q1AA", "NIL_") + "\r" + split + "\r" +
                                 Qso("05", "0712", "Q2BB", "Q1AA", "xNIL_") + "\r\n" +
                                 Qso("05", "0713", "Q2BB", "Q1AA", "NIL_ NIL_") + "\r\n");
    // A Ctrl-Z ends the log: the record after it is not read.
    folder.Write("q3cc.cbr", Header("Q3CC") + CrLf({Qso("05", "0800", "Q3CC", "Q1AA", "NIL_")}) + "\x1A" +
                                 CrLf({Qso("05", "0801", "Q3CC", "Q1AA", "NIL_")}));
    folder.Write("readme.txt", CrLf({Qso("05", "0900", "Q9ZZ", "Q1AA", "NIL_")})); // names no log
    folder.Write("q4dd.cbr", "");                                                  // empty
    folder.Write("q2bb.cbr", Header("Q2BB") + CrLf({c}));
    folder.Write("q1aa.log", Header("Q1AA") + CrLf({c}));
    folder.Write("q4dd.log", Header("Q4DD") + CrLf({c}));
    ShowFolder();

    NilRecords records = Read(view);
    const Found walk = FromWalk(view);
    ASSERT_EQ(walk.size(), 6u);
    EXPECT_EQ(FromTable(records), walk);
    EXPECT_EQ(records.OpenCount(), 6u);
    EXPECT_TRUE(records.Unreadable().empty());
    EXPECT_EQ(records.Column(0, RecordColumn::Time), "2007-08-05 0702");
    EXPECT_EQ(records.Column(0, RecordColumn::OwnCall), "Q1AA");
    EXPECT_EQ(records.Column(0, RecordColumn::WorkedCall), "Q2BB");
    EXPECT_EQ(records.Column(0, RecordColumn::Band), "80m");
    EXPECT_EQ(records.Column(0, RecordColumn::Mode), "CW");
    EXPECT_EQ(records.Column(0, RecordColumn::State), "open");
}

// The pass with its wide steps, where the processor has them, and with its
// sixteen-byte ones.
class NilRecordsStepsTest : public NilRecordsTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override { NilRecords::UseWideSteps(GetParam()); }
    void TearDown() override { NilRecords::UseWideSteps(true); }
};
INSTANTIATE_TEST_SUITE_P(Steps, NilRecordsStepsTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "wide" : "narrow"; });

// Records at every offset of the steps the pass takes, after thousands of
// line ends (more than a byte's count of them in one lane): each at the line
// the walk gives it.
TEST_P(NilRecordsStepsTest, FindsRecordsAtEveryOffsetAfterManyLineEnds)
{
    const std::string record = Qso("05", "0702", "Q1AA", "Q2BB", "NIL_");
    std::string log = Header("Q1AA") + std::string(10000, '\r');
    for (int shift = 0; shift < 40; ++shift)
        log += std::string(size_t(shift), 'x') + "\r\n" + record + "\r\n" + std::string(size_t(shift % 7), '\r');
    log += record; // the last line, with no line end
    folder.Write("q1aa.cbr", log);
    folder.Write("q2bb.cbr", Header("Q2BB"));
    folder.Write("q3cc.log", record); // a log of one line, no line end
    ShowFolder();
    const NilRecords records = Read(view);
    EXPECT_EQ(records.size(), 42u);
    EXPECT_EQ(FromTable(records), FromWalk(view));
}

// A Ctrl-Z ends a log wherever it stands: before a record's tag, inside
// the record after its tag (the record then ends there), at any offset of
// the pass's steps.
TEST_P(NilRecordsStepsTest, ACtrlZEndsTheLogAtEveryOffset)
{
    const std::string record = Qso("05", "0702", "Q1AA", "Q2BB", "NIL_");
    folder.Write("q2bb.cbr", Header("Q2BB"));
    for (size_t at = 0; at < record.size() + 40; at += 3) {
        std::string log = Header("Q1AA") + std::string(at % 37, 'x') + "\r\n" + record + "\r\n" + record + "\r\n";
        log.insert(Header("Q1AA").size() + at % 37 + 2 + (at % (record.size() + 2)), 1, '\x1A');
        log += record + "\r\n";
        folder.Write("q1aa_" + std::to_string(1000 + at) + ".cbr", log);
    }
    ShowFolder();
    const NilRecords records = Read(view);
    EXPECT_EQ(FromTable(records), FromWalk(view));
    EXPECT_GT(records.size(), 0u);
}

// A generated contest: every record of its truth, at its line.
TEST_P(NilRecordsStepsTest, FindsEveryRecordOfAGeneratedContest)
{
    contest::ContestOptions options;
    options.logs = 40;
    options.qsosPerLog = 120;
    options.nilShare = 0.03;
    options.fileNames = contest::FileNames::Mixed;
    options.bands = contest::Bands::Mixed;
    const contest::GeneratedContest made = contest::WriteContest(folder.path(), options);
    ShowFolder();
    const NilRecords records = Read(view);
    ASSERT_EQ(records.size(), made.nils.size());
    for (size_t i = 0; i < made.nils.size(); ++i) {
        EXPECT_EQ(records.Log(i), made.nils[i].recordLog);
        EXPECT_EQ(records.Line(i), made.nils[i].recordLine);
        EXPECT_EQ(records.Text(i), review::UpperCase(made.nils[i].record));
    }
    EXPECT_EQ(FromTable(records), FromWalk(view));
}

// Find by call in the log list: the worked call only, from a row on,
// wrapping round; the header and other lines never match.
TEST(FindWorkedCallTest, FindsTheNextRowWhoseWorkedCallHoldsTheText)
{
    review::LineSequence lines;
    lines.Assign(std::vector<std::string>{
        "CALLSIGN: Q1AB",                            // 0: not a QSO line
        Qso("05", "0650", "Q2BB", "Q1AA", "_OK_"),   // 1
        Qso("05", "0655", "Q1AB", "Q7GG", "????"),   // 2: own call Q1AB only
        Qso("05", "0705", "Q2BB", "Q1AB", "????"),   // 3
        Qso("05", "0706", "Q2BB", "K9ZZ/P", "????"), // 4
    });
    const struct {
        const char* text;
        int from;
        int row;
    } cases[] = {
        {"q1a", 0, 1}, {"Q1A", 2, 3}, {"q1a", 4, 1}, // wraps round
        {"1AB", 0, 3}, {"1ab", 3, 3}, {"zz/p", 0, 4},  {" k9 ", 0, 4},  {"Q7GG", 0, 2},
        {"Q9", 0, -1}, {"", 0, -1},   {"q1aa", 99, 1}, {"q1aa", -1, 1}, {"CALLSIGN", 0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(review::FindWorkedCall(lines, c.text, c.from), c.row) << c.text << " from " << c.from;
    EXPECT_EQ(review::FindWorkedCall(review::LineSequence{}, "q1", 0), -1);
}

// The record's own log around it: up to ten lines each side, cut at the
// log's ends, lines as the walk reads them (a CR alone ends one).
TEST_F(NilRecordsTest, LinesAroundALine)
{
    std::string log;
    for (int n = 1; n <= 30; ++n)
        log += "line " + std::to_string(n) + (n == 15 ? "\r" : "\r\n");
    const std::string path = folder.Write("q1aa.cbr", log);
    const struct {
        size_t line, first, count;
    } cases[] = {{15, 5, 21}, {1, 1, 11}, {11, 1, 21}, {30, 20, 11}, {25, 15, 16}, {40, 30, 1}};
    for (const auto& c : cases) {
        const review::LinesAround around = review::ReadLinesAround(path, c.line, 10);
        EXPECT_EQ(around.first, c.first) << c.line;
        ASSERT_EQ(around.lines.size(), c.count) << c.line;
        EXPECT_EQ(around.lines.front(), "line " + std::to_string(c.first)) << c.line;
        EXPECT_EQ(around.line, c.line);
    }
    EXPECT_THROW(review::ReadLinesAround(folder / "gone.cbr", 3, 10), platform::IoError);
}

TEST(BandOfTest, NamesTheBands)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {"1830", "160m"}, {"3510", "80m"}, {"7070", "40m"}, {"14010", "20m"}, {"21200", "15m"},   {"28400", "10m"},
        {"50", "6m"},     {"144", "2m"},   {"432", "70cm"}, {"9999", "9999"}, {"LIGHT", "LIGHT"},
    };
    for (const auto& [field, band] : cases)
        EXPECT_EQ(review::BandOf(field), band) << field;
}

// The journal's rows as a review writes them.
review::JournalRow Row(std::string_view event, const std::string& log, size_t line, const std::string& record,
                       std::string_view result = "done", std::string_view change = "1")
{
    review::JournalRow row;
    row.time = "2024-08-05T19:02:14Z";
    row.operatorName = "ada";
    row.host = "desk1";
    row.event = event;
    row.change = event == review::kEventPassed ? "" : std::string(change);
    row.log = log;
    row.line = line;
    row.record = record;
    if (event != review::kEventPassed) {
        row.correspondent = "q2bb.cbr";
        row.changedLine = 4;
        row.code = "CALL";
        row.missed = "missed/q1ab.err";
        row.result = result;
    }
    return row;
}

class NilRecordsJournalTest : public NilRecordsTest {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 4; ++i)
            lines.push_back(Qso("05", "070" + std::to_string(i), "Q1AA", "Q" + std::to_string(i + 2) + "BB", "NIL_"));
        folder.Write("q1aa.cbr", Header("Q1AA") + CrLf(lines));
        ShowFolder();
    }
    void Append(const review::JournalRow& row) { review::AppendJournalRow(folder.path(), row); }
    // Record i of the log: line 3 + i.
    review::JournalRow RowFor(std::string_view event, size_t i, std::string_view result = "done",
                              std::string_view change = "1")
    {
        return Row(event, "q1aa.cbr", 3 + i, lines[i], result, change);
    }
    std::vector<std::string> lines;
};

// A journal that is a link out of the folder is not read, at the first
// look nor when one takes the place of the folder's own journal after it was
// read: the records stay as the folder's own journal left them and the
// window is told.
TEST_F(NilRecordsJournalTest, AJournalThatIsALinkOutOfTheFolderIsNotRead)
{
    testing_support::TempFolder outside;
    review::AppendJournalRow(outside.path(), RowFor(review::kEventPassed, 0));
    const std::string theirs(review::JournalPath(outside.path())), ours(review::JournalPath(folder.path()));
    if (!testing_support::MakeFileLink(theirs, ours))
        GTEST_SKIP() << "this system made no symbolic link: Windows needs a privilege or developer mode for one, "
                        "and Wine makes none";
    NilRecords records = Read(view);
    EXPECT_EQ(records.State(0), RecordState::Open);
    EXPECT_TRUE(records.FollowJournal().empty());
    EXPECT_EQ(records.State(0), RecordState::Open);
    EXPECT_EQ(records.OpenCount(), 4u);
    EXPECT_FALSE(records.JournalProblem().empty());

    // The folder's own journal, read and followed; then a link in its place,
    // to a longer journal.
    ASSERT_TRUE(std::filesystem::remove(testing_support::FsPath(ours)));
    Append(RowFor(review::kEventPassed, 1));
    EXPECT_EQ(records.FollowJournal(), std::vector<size_t>{1});
    EXPECT_TRUE(records.JournalProblem().empty());
    review::AppendJournalRow(outside.path(), RowFor(review::kEventPassed, 2));
    ASSERT_TRUE(std::filesystem::remove(testing_support::FsPath(ours)));
    ASSERT_TRUE(testing_support::MakeFileLink(theirs, ours));
    EXPECT_TRUE(records.FollowJournal().empty());
    EXPECT_FALSE(records.JournalProblem().empty());
    EXPECT_EQ(records.State(0), RecordState::Open);
    EXPECT_EQ(records.State(1), RecordState::Passed);
    EXPECT_EQ(records.State(2), RecordState::Open);
}

// The journal is followed while another program holds it open for
// appending (on Windows a reader that shares it for reading only would be
// refused, and would refuse the appender).
TEST_F(NilRecordsJournalTest, FollowsAJournalAnotherProgramHoldsOpenForWriting)
{
    Append(RowFor(review::kEventPassed, 0));
    NilRecords records = Read(view);
    EXPECT_EQ(records.State(0), RecordState::Passed);
    std::ofstream writer(testing_support::FsPath(std::string(review::JournalPath(folder.path()))),
                         std::ios::binary | std::ios::app);
    ASSERT_TRUE(writer.is_open());
    EXPECT_TRUE(records.FollowJournal().empty());
    EXPECT_TRUE(records.JournalProblem().empty());
    // A row the holder does not write: another instance's append beside it.
    Append(RowFor(review::kEventPassed, 1));
    EXPECT_EQ(records.FollowJournal(), std::vector<size_t>{1});
    EXPECT_TRUE(records.JournalProblem().empty());
    writer.close();
}

// Each event and its state, read whole at the start.
TEST_F(NilRecordsJournalTest, StatesFromTheJournal)
{
    Append(RowFor(review::kEventChange, 0, "begun", "1"));
    Append(RowFor(review::kEventChange, 0, "done", "1"));  // 0: changed
    Append(RowFor(review::kEventPassed, 1));               // 1: passed
    Append(RowFor(review::kEventChange, 2, "begun", "2")); // 2: cut short, still open
    Append(RowFor(review::kEventChange, 3, "done", "3"));
    Append(RowFor(review::kEventUndo, 3, "done", "3"));                  // 3: undone, open
    Append(Row(review::kEventPassed, "Q1AA.CBR", 4, "QSO: other text")); // another text: not this record
    NilRecords records = Read(view);
    ASSERT_EQ(records.size(), 4u);
    const std::vector<RecordState> states{RecordState::Changed, RecordState::Passed, RecordState::Open,
                                          RecordState::Open};
    for (size_t i = 0; i < states.size(); ++i)
        EXPECT_EQ(records.State(i), states[i]) << i;
    EXPECT_EQ(records.StateText(0), "changed to CALL by ada on 2024-08-05 19:02 UTC");
    EXPECT_EQ(records.StateText(1), "passed by ada on 2024-08-05 19:02 UTC");
    EXPECT_EQ(records.StateText(2), "open");
    EXPECT_EQ(records.OpenCount(), 2u);
}

// One table read again for another folder and back: each reading judges
// the records by its own folder's journal alone (the book of the reading
// before is cleared while the logs are read), and a look after it reads
// only what that journal gained since.
TEST_F(NilRecordsJournalTest, ReadingAnotherFolderForgetsTheJournalOfTheFirst)
{
    Append(RowFor(review::kEventChange, 0, "done", "1"));
    Append(RowFor(review::kEventPassed, 1));
    testing_support::TempFolder other;
    other.Write("q1aa.cbr", Header("Q1AA") + CrLf(lines));
    review::AppendJournalRow(other.path(), RowFor(review::kEventPassed, 3));
    const std::vector<std::string> names = view.fileList.names;
    NilRecords records;
    for (int round = 0; round < 3; ++round) {
        records.Read(folder.path(), names);
        ASSERT_EQ(records.size(), 4u);
        EXPECT_EQ(records.State(0), RecordState::Changed) << round;
        EXPECT_EQ(records.State(1), RecordState::Passed) << round;
        EXPECT_EQ(records.State(3), RecordState::Open) << round;
        EXPECT_EQ(records.OpenCount(), 2u) << round;
        EXPECT_EQ(records.JournalBytesRead(), platform::ReadFileBytes(review::JournalPath(folder.path())).size());

        records.Read(other.path(), names);
        ASSERT_EQ(records.size(), 4u);
        EXPECT_EQ(records.State(0), RecordState::Open) << round;
        EXPECT_EQ(records.State(1), RecordState::Open) << round;
        EXPECT_EQ(records.State(2), round == 0 ? RecordState::Open : RecordState::Passed) << round;
        EXPECT_EQ(records.State(3), RecordState::Passed) << round;
        EXPECT_EQ(records.OpenCount(), round == 0 ? 3u : 2u) << round;
        const std::uint64_t before = records.JournalBytesRead();
        review::AppendJournalRow(other.path(), RowFor(review::kEventPassed, 2));
        const review::JournalRow added = RowFor(review::kEventPassed, 2);
        EXPECT_EQ(records.FollowJournal(), std::vector<size_t>{2}) << round;
        EXPECT_EQ(records.JournalBytesRead() - before, review::FormatJournalRow(added).size());
        EXPECT_EQ(records.OpenCount(), 2u) << round;
        EXPECT_TRUE(records.JournalProblem().empty());
    }
}

// A kept NIL and the notes in the state, and the record another process
// shows now told as being looked at, not this process's own.
TEST_F(NilRecordsJournalTest, LeftNilNotesAndAnotherProcessesShownRecord)
{
    review::JournalRow left = Row(review::kEventLeftNil, "q1aa.cbr", 4, lines[1], "", "");
    left.note = "kept: heard";
    Append(left);
    for (const char* result : {"begun", "done"}) {
        review::JournalRow changed = RowFor(review::kEventChange, 0, result, "1");
        changed.note = "busted";
        Append(changed);
    }
    NilRecords records = Read(view);
    EXPECT_EQ(records.State(1), RecordState::LeftNil);
    EXPECT_EQ(records.StateText(1), "left NIL by ada on 2024-08-05 19:02 UTC; note: kept: heard");
    EXPECT_EQ(records.StateText(0), "changed to CALL by ada on 2024-08-05 19:02 UTC; note: busted");
    EXPECT_EQ(records.Select("left nil"), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(records.OpenCount(), 2u);

    const auto shown = [&](size_t i, const std::string& instance) {
        review::JournalRow row = Row(review::kEventShown, "q1aa.cbr", 3 + i, lines[i], "", "");
        row.time = review::JournalTimeNow();
        row.operatorName = "bob";
        row.host = review::HostName();
        row.change = instance;
        review::AppendJournalRow(folder.path(), row);
        return 0;
    };
    const std::string other = review::InstanceId() + "0"; // another process of this host
    ASSERT_EQ(AsAnotherWriter([&] { return shown(2, other); }), 0);
    EXPECT_EQ(records.FollowJournal(), (std::vector<size_t>{2}));
    EXPECT_EQ(records.StateText(2), "being looked at by bob on " + review::HostName());
    EXPECT_EQ(records.State(2), RecordState::Open);
    shown(3, review::InstanceId()); // this process's own
    EXPECT_EQ(records.FollowJournal(), (std::vector<size_t>{3}));
    EXPECT_EQ(records.StateText(3), "open");
    // The other moves on: both records are news, the first open again.
    ASSERT_EQ(AsAnotherWriter([&] { return shown(3, other); }), 0);
    EXPECT_EQ(records.FollowJournal(), (std::vector<size_t>{3, 2}));
    EXPECT_EQ(records.StateText(2), "open");
    EXPECT_EQ(records.StateText(3), "being looked at by bob on " + review::HostName());
    EXPECT_EQ(records.OpenCount(), 2u);
}

// Another process appends rows; each look takes only the bytes added.
TEST_F(NilRecordsJournalTest, FollowsRowsAnotherProcessAppends)
{
    Append(RowFor(review::kEventPassed, 0));
    NilRecords records = Read(view);
    EXPECT_EQ(records.State(0), RecordState::Passed);
    const std::string path = review::JournalPath(folder.path());
    const std::uint64_t before = records.JournalBytesRead();
    EXPECT_EQ(before, std::filesystem::file_size(path));
    EXPECT_TRUE(records.FollowJournal().empty());

    const auto appendRows = [&] {
        review::AppendJournalRow(folder.path(), RowFor(review::kEventChange, 2, "begun", "7"));
        review::AppendJournalRow(folder.path(), RowFor(review::kEventChange, 2, "done", "7"));
        review::AppendJournalRow(folder.path(), RowFor(review::kEventPassed, 3));
        return 0;
    };
    const int code = AsAnotherWriter(appendRows);
    ASSERT_EQ(code, 0);
    const std::vector<size_t> changed = records.FollowJournal();
    EXPECT_EQ(changed, (std::vector<size_t>{2, 3}));
    EXPECT_EQ(records.State(2), RecordState::Changed);
    EXPECT_EQ(records.State(3), RecordState::Passed);
    EXPECT_EQ(records.OpenCount(), 1u);
    EXPECT_EQ(records.JournalBytesRead(), std::filesystem::file_size(path));

    // A row half written is left for the next look.
    const std::string row = review::FormatJournalRow(RowFor(review::kEventPassed, 1));
    folder.Write("cut", "");
    {
        std::string bytes = testing_support::ReadBytes(path);
        folder.Write(review::kJournalName, bytes + row.substr(0, 20));
        EXPECT_TRUE(records.FollowJournal().empty());
        folder.Write(review::kJournalName, bytes + row);
    }
    EXPECT_EQ(records.FollowJournal(), std::vector<size_t>{1});
    EXPECT_EQ(records.State(1), RecordState::Passed);

    // A row cut short just after a line break inside one of its quoted
    // fields is not taken yet either.
    {
        review::JournalRow broken = RowFor(review::kEventPassed, 3);
        broken.record = "QSO: a record\r\nwith a line break";
        const std::string text = review::FormatJournalRow(broken);
        const size_t inside = text.find("\r\n") + 2;
        ASSERT_LT(inside, text.size());
        const std::string bytes = testing_support::ReadBytes(path);
        const std::uint64_t read = records.JournalBytesRead();
        folder.Write(review::kJournalName, bytes + text.substr(0, inside));
        records.FollowJournal();
        EXPECT_EQ(records.JournalBytesRead(), read);
        folder.Write(review::kJournalName, bytes + text);
        records.FollowJournal();
        EXPECT_EQ(records.JournalBytesRead(), read + text.size());
    }

    // Replaced by a shorter journal: read again from its start.
    std::filesystem::remove(path);
    Append(RowFor(review::kEventPassed, 2));
    const std::vector<size_t> again = records.FollowJournal();
    EXPECT_EQ(again, (std::vector<size_t>{0, 1, 2, 3}));
    EXPECT_EQ(records.State(0), RecordState::Open);
    EXPECT_EQ(records.State(2), RecordState::Passed);
    EXPECT_EQ(records.OpenCount(), 3u);
}

TEST_F(NilRecordsJournalTest, NoJournalAndAForeignFile)
{
    NilRecords records = Read(view);
    EXPECT_EQ(records.OpenCount(), 4u);
    EXPECT_TRUE(records.JournalProblem().empty());
    // A journal begun later is taken from its start.
    Append(RowFor(review::kEventPassed, 0));
    EXPECT_EQ(records.FollowJournal(), std::vector<size_t>{0});

    folder.Write(review::kJournalName, "name,value\r\nx,1\r\n");
    NilRecords foreign = Read(view);
    EXPECT_EQ(foreign.OpenCount(), 4u);
    EXPECT_NE(foreign.JournalProblem(), "");
}

TEST_F(NilRecordsJournalTest, FiltersByCallLogAndState)
{
    folder.Write("q9zz.cbr", Header("Q9ZZ") + CrLf({Qso("05", "0900", "Q9ZZ", "Q1AA", "NIL_")}));
    ShowFolder();
    Append(RowFor(review::kEventChange, 0, "done", "1"));
    Append(RowFor(review::kEventPassed, 1));
    const NilRecords records = Read(view);
    ASSERT_EQ(records.size(), 5u);
    const std::vector<std::pair<std::string, std::vector<std::uint32_t>>> cases{
        {"", {0, 1, 2, 3, 4}},
        {"  q3bb ", {1}}, // worked call, any case, blanks left out
        {"3B", {1}},      // a part of it
        {"Q9ZZ", {4}},    // own call
        {"q9zz.c", {4}},  // log name
        {"Q1AA", {0, 1, 2, 3, 4}},
        {"open", {2, 3, 4}},
        {"passed", {1}},
        {"changed", {0}},
        {"changed to CALL", {0}},
        {"ada", {0, 1}}, // who decided
        {"Q7", {}},
    };
    for (const auto& [filter, rows] : cases)
        EXPECT_EQ(records.Select(filter), rows) << filter;
}

TEST_F(NilRecordsJournalTest, SortsByEachColumnKeepingTheWalkOrderForTies)
{
    folder.Write("q0aa.log",
                 Header("Q0AA") + CrLf({Qso("04", "2300", "Q0AA", "Q9BB", "NIL_"),
                                        "QSO: 14010 PH 2007-08-05 0701 Q0AA 59 001 Q1ZZ 59 010 ###  NIL_"}));
    ShowFolder();
    Append(RowFor(review::kEventPassed, 1));
    const NilRecords records = Read(view);
    // Walk order: q0aa.log 3, 4; q1aa.cbr 3, 4, 5, 6.
    ASSERT_EQ(records.size(), 6u);
    struct Case {
        RecordColumn column;
        bool descending;
        std::vector<std::uint32_t> rows;
    };
    const std::vector<Case> cases{
        {RecordColumn::Log, false, {0, 1, 2, 3, 4, 5}},        {RecordColumn::Log, true, {2, 3, 4, 5, 0, 1}},
        {RecordColumn::Line, false, {0, 2, 1, 3, 4, 5}},       {RecordColumn::Time, false, {0, 2, 1, 3, 4, 5}},
        {RecordColumn::WorkedCall, false, {1, 2, 3, 4, 5, 0}}, {RecordColumn::WorkedCall, true, {0, 5, 4, 3, 2, 1}},
        {RecordColumn::OwnCall, false, {0, 1, 2, 3, 4, 5}},    {RecordColumn::Band, false, {0, 2, 3, 4, 5, 1}},
        {RecordColumn::Mode, false, {0, 2, 3, 4, 5, 1}},       {RecordColumn::State, false, {0, 1, 2, 4, 5, 3}},
        {RecordColumn::State, true, {3, 0, 1, 2, 4, 5}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> rows = records.Select("");
        records.Sort(rows, c.column, c.descending);
        EXPECT_EQ(rows, c.rows) << int(c.column) << (c.descending ? " descending" : "");
    }
}

// A jump shows the record as the walk does when it stops there, and Next
// NIL_ goes on from it.
TEST_F(NilRecordsJournalTest, JumpShowsTheRecordAsTheWalkDoes)
{
    folder.Write("q3bb.cbr", Header("Q3BB") + CrLf({Qso("05", "0650", "Q3BB", "Q1AA", "_OK_"),
                                                    Qso("05", "0702", "Q3BB", "Q1AB", "????"),
                                                    Qso("05", "0710", "Q3BB", "Q7GG", "_OK_")}));
    for (const char* name : {"q2bb.cbr", "q4bb.cbr", "q5bb.cbr"})
        folder.Write(name, Header("Q4BB") + CrLf({Qso("05", "0703", "Q4BB", "Q1AA", "????")}));
    ShowFolder();
    const NilRecords records = Read(view);
    ASSERT_EQ(records.size(), 4u);

    // The walk to the second record.
    review::ReviewState walked;
    testing_support::HeadlessView walkView;
    walkView.ShowFolder(folder.path());
    review::Start(walked, walkView.view);
    review::NextNil(walked, walkView.view);

    review::JournaledReview review;
    review::ReviewState state;
    review.ShowRecordAt(state, view.view, records.Entry(1), records.Line(1));
    EXPECT_EQ(view.topLine.Text(), walkView.topLine.Text());
    EXPECT_EQ(view.logList.lines(), walkView.logList.lines());
    EXPECT_EQ(view.logList.SelectedIndex(), walkView.logList.SelectedIndex());
    EXPECT_EQ(view.logList.SelectedIndex(), 3);
    EXPECT_EQ(view.progress.Position(), walkView.progress.Position());
    ASSERT_TRUE(review.Shown());
    EXPECT_EQ(review.Shown()->line, records.Line(1));
    EXPECT_TRUE(view.messages.shown.empty());

    // Next NIL_ goes on to the third, as from the walk; the record left is
    // journaled as passed, as Next NIL_ always does.
    review.NextNil(state, view.view);
    review::NextNil(walked, walkView.view);
    EXPECT_EQ(view.topLine.Text(), walkView.topLine.Text());
    EXPECT_EQ(view.topLine.Text(), records.Text(2));
    NilRecords after = Read(view);
    EXPECT_EQ(after.State(1), RecordState::Passed);
    EXPECT_EQ(after.State(0), RecordState::Open);

    // Back to the first: the jump itself journals nothing.
    review.ShowRecordAt(state, view.view, records.Entry(0), records.Line(0));
    EXPECT_EQ(view.topLine.Text(), records.Text(0));
    after.FollowJournal();
    EXPECT_EQ(after.State(2), RecordState::Open);
}

// What a jump leaves: the top line, the log list, the progress, and the
// checked log's place (its line number is the record's line the window
// shows); compared with what the jump that reads from the first line leaves.
struct JumpSeen {
    std::string topLine;
    std::vector<std::string> logList;
    int selected = -1;
    int progress = -1;
    std::string checkedLog;
    size_t linesRead = 0;
    int fileIndex = -1;
    bool operator==(const JumpSeen&) const = default;
};

JumpSeen Seen(const review::ReviewState& state, testing_support::HeadlessView& view)
{
    return {view.topLine.Text(),
            view.logList.lines(),
            view.logList.SelectedIndex(),
            view.progress.Position(),
            state.CheckedLog.IsOpen() ? state.CheckedLog.Path() : std::string(),
            state.CheckedLog.LinesRead(),
            state.FileIndex};
}

void PrintTo(const JumpSeen& seen, std::ostream* os)
{
    *os << "top line \"" << seen.topLine << "\", " << seen.checkedLog << " line " << seen.linesRead;
}

// The folder of NilRecordsJournalTest with a log for each worked call, each
// holding a record of its own.
class RecordJumpTest : public NilRecordsJournalTest {
protected:
    void SetUp() override
    {
        NilRecordsJournalTest::SetUp();
        for (const std::string call : {"Q2BB", "Q3BB", "Q4BB", "Q5BB"})
            folder.Write("q" + call.substr(1, 1) + "bb.cbr",
                         Header(call) +
                             CrLf({Qso("05", "0703", call, "Q1AA", "????"), Qso("05", "0704", call, "Q1AA", "NIL_")}));
        ShowFolder();
    }

    // Jumps to record i of `records` with where the pass found it, and the
    // same jump from the log's first line in a state and view of its own;
    // expects both to leave the same, then Next NIL_ from both too.
    void ExpectJumpAsFromTheFirstLine(const NilRecords& records, size_t i, const std::string& what)
    {
        const review::RecordOffset at = records.OffsetOf(i);
        review::ShowRecordAt(state(), view.view, records.Entry(i), records.Line(i), &at);
        review::ShowRecordAt(reference(), referenceView.view, records.Entry(i), records.Line(i));
        EXPECT_EQ(Seen(state(), view), Seen(reference(), referenceView)) << what;
        EXPECT_EQ(view.messages.shown.size(), referenceView.messages.shown.size()) << what;
        review::NextNil(state(), view.view);
        review::NextNil(reference(), referenceView.view);
        EXPECT_EQ(Seen(state(), view), Seen(reference(), referenceView)) << what << ", then Next NIL_";
    }

    // Both states made anew, the reference's view showing the folder again.
    void Anew()
    {
        stateHolder = std::make_unique<review::ReviewState>();
        referenceHolder = std::make_unique<review::ReviewState>();
        referenceView.ShowFolder(folder.path());
    }

    std::unique_ptr<review::ReviewState> stateHolder = std::make_unique<review::ReviewState>();
    std::unique_ptr<review::ReviewState> referenceHolder = std::make_unique<review::ReviewState>();
    review::ReviewState& state() { return *stateHolder; }
    review::ReviewState& reference() { return *referenceHolder; }
    testing_support::HeadlessView referenceView;
};

// Jumps one after another in one state: forwards and backwards in the log
// held open, to the same record again, to another log and back, to the last
// record and past it with Next NIL_. Each shows what the jump that reads
// the log from its first line shows.
TEST_F(RecordJumpTest, SetAtTheRecordShowsWhatReadingFromTheFirstLineShows)
{
    referenceView.ShowFolder(folder.path());
    const NilRecords records = Read(view);
    ASSERT_EQ(records.size(), 8u);
    for (const size_t i : {2u, 0u, 3u, 3u, 1u, 5u, 1u, 7u, 4u})
        ExpectJumpAsFromTheFirstLine(records, i, "record " + std::to_string(i));
    // Backwards in the log held open: its record's line and number.
    const review::RecordOffset second = records.OffsetOf(1);
    review::ShowRecordAt(state(), view.view, records.Entry(3), records.Line(3), nullptr);
    review::ShowRecordAt(state(), view.view, records.Entry(1), records.Line(1), &second);
    EXPECT_EQ(view.topLine.Text(), records.Text(1));
    EXPECT_EQ(state().CheckedLog.LinesRead(), records.Line(1));
}

// A log changed on disk between the pass and the jump: the pass's offset
// may fall on another line, or inside one, or on a line whose number is
// another now. The jump reads such a log from its first line, as without an
// offset: lines put in before the records in the same file (longer), and
// the log replaced by a file of the same size whose header's first line was
// split in two (one line end more before the records).
TEST_F(RecordJumpTest, ALogChangedSinceThePassIsReadFromItsFirstLine)
{
    const std::string log = folder / "q1aa.cbr";
    const std::string before = testing_support::ReadBytes(log);
    std::string split = before;
    split.replace(split.find(": "), 2, "\r\n");
    struct Case {
        const char* label;
        bool sameSize;
        std::function<void()> change;
    };
    const std::vector<Case> cases{
        {"lines put in before the records", false,
         [&] {
             folder.Write("q1aa.cbr",
                          Header("Q1AA") + CrLf({"SOAPBOX: 80m was poor", "X"}) + before.substr(Header("Q1AA").size()));
         }},
        {"replaced by a file of the same size, a line end more", true,
         [&] {
             folder.Write("new.tmp", split);
             std::filesystem::rename(testing_support::FsPath(folder / "new.tmp"), testing_support::FsPath(log));
         }},
    };
    for (const Case& c : cases) {
        // No reader holds the log while it is written (Windows refuses it).
        Anew();
        folder.Write("q1aa.cbr", before);
        const NilRecords records = Read(view);
        ASSERT_EQ(records.size(), 8u);
        c.change();
        ASSERT_EQ(platform::StampOf(log).size == std::int64_t(before.size()), c.sameSize) << c.label;
        for (const size_t i : {3u, 1u, 2u}) {
            Anew();
            ExpectJumpAsFromTheFirstLine(records, i, std::string(c.label) + ", record " + std::to_string(i));
        }
        // The new line numbers are not the pass's: a seek would show record
        // 3 at its old number.
        const review::RecordOffset at = records.OffsetOf(3);
        review::ShowRecordAt(state(), view.view, records.Entry(3), records.Line(3), &at);
        EXPECT_FALSE(state().CheckedLog.LinesRead() == records.Line(3) && view.topLine.Text() == records.Text(3))
            << c.label;
    }
}

// The log changed while the jump's reader holds it open from an earlier
// jump, its buffer full of the old bytes: the pass before the change
// (whose offsets are wrong now) and the pass after it (whose offsets are
// right, but not for the bytes the reader holds) both give what reading
// from the first line gives.
TEST_F(RecordJumpTest, ALogChangedWhileTheJumpHoldsItOpen)
{
    const std::string before = testing_support::ReadBytes(folder / "q1aa.cbr");
    const std::string after =
        Header("Q1AA") + CrLf({"SOAPBOX: 80m was poor", "X"}) + before.substr(Header("Q1AA").size());
    for (const bool passAfter : {false, true}) {
        folder.Write("q1aa.cbr", before);
        NilRecords records = Read(view);
        Anew();
        const review::RecordOffset first = records.OffsetOf(0);
        review::ShowRecordAt(state(), view.view, records.Entry(0), records.Line(0), &first);
        ASSERT_TRUE(state().CheckedLog.IsOpen());
        try {
            folder.Write("q1aa.cbr", after);
        } catch (const std::runtime_error&) {
            GTEST_SKIP() << "this system lets nobody write a file a reader holds open";
        }
        if (passAfter)
            records = Read(view);
        for (const size_t i : {2u, 1u, 3u}) {
            referenceHolder = std::make_unique<review::ReviewState>();
            referenceView.ShowFolder(folder.path());
            ExpectJumpAsFromTheFirstLine(records, i,
                                         std::string(passAfter ? "pass after" : "pass before") +
                                             " the change, record " + std::to_string(i));
        }
    }
}

TEST_F(NilRecordsJournalTest, JumpWithoutAFolderSaysSo)
{
    testing_support::HeadlessView empty;
    review::ReviewState state;
    review::ShowRecordAt(state, empty.view, 0, 3);
    ASSERT_EQ(empty.messages.shown.size(), 1u);
    EXPECT_EQ(empty.messages.shown[0].text, review::kNoSourceDirectory);
}

} // namespace
