// A review with its journal, on real folders: the rows of Change, undo and
// pass; a Change killed at each of its steps, found and finished or left at
// the next Start; resume over decided and open records; damaged, foreign
// and unwritable journals.

#include "review/journaled_review.h"

#if !defined(_WIN32)
#include "support/child_process.h"
#endif
#include "review_fixture.h"
#include "support/systems.h"

#include "platform/file_system.h"
#include "review/review_report.h"

#include <algorithm>
#include <filesystem>
#include <functional>

#include <sys/stat.h>

namespace {

using namespace review_testing;
using review::JournalRow;
using testing_support::PathExists;

// Q1AA's log holds four records of Q2BB; Q2BB logged each under Q1AB.
const std::string kRec[] = {
    Qso("05", "0702", "Q1AA", "Q2BB", "NIL_", "001"),
    Qso("05", "0802", "Q1AA", "Q2BB", "NIL_", "002"),
    Qso("05", "0902", "Q1AA", "Q2BB", "NIL_", "003"),
    Qso("05", "1002", "Q1AA", "Q2BB", "NIL_", "004"),
};
const std::string kMatch[] = {
    Qso("05", "0705", "Q2BB", "Q1AB", "????", "010", "001"),
    Qso("05", "0805", "Q2BB", "Q1AB", "????", "011", "002"),
    Qso("05", "0905", "Q2BB", "Q1AB", "????", "012", "003"),
    Qso("05", "1005", "Q2BB", "Q1AB", "????", "013", "004"),
};
const std::string kQ1ab = "Q2BB\r\nQ3CC\r\n";

std::string Remarked(const std::string& line, std::string_view code = "CALL")
{
    return line.substr(0, line.find("### ")) + "###  " + std::string(code);
}

class JournaledRun : public ReviewRun {
protected:
    void SetUp() override
    {
        folder.Write("q1aa.cbr", Header("Q1AA") + CrLf({kRec[0], kRec[1], kRec[2], kRec[3], "END-OF-LOG:"}));
        folder.Write("q2bb.cbr", Header("Q2BB") + CrLf({kMatch[0], kMatch[1], kMatch[2], kMatch[3], "END-OF-LOG:"}));
        folder.Write("missed/q1ab.err", kQ1ab);
        ShowFolder();
    }

    void Start() { journaled.Start(state, view.view); }
    void NextNil() { journaled.NextNil(state, view.view); }
    void Resume() { journaled.ResumeNextNil(state, view.view); }
    void Change() { journaled.Change(state, view.view); }
    void Undo() { journaled.Undo(state, view.view); }

    // A second sitting: a program run of its own on the same folder.
    void NewSitting()
    {
        if (state.CheckedLog.IsOpen())
            state.CheckedLog.Close();
        state.SourceDir.clear();
        state.FileIndex = 0;
        state.CurrentLine.clear();
        state.CorrCall.clear();
        state.CorrLog.clear();
        state.ShownLog.clear();
        state.ShownCall.clear();
        state.Completed = false;
        view.logList.Clear();
        journaled = review::JournaledReview{};
        view.messages.shown.clear();
        view.topLine.Clear();
    }

    std::vector<JournalRow> Rows() const { return review::ReadJournal(folder.path()).rows; }
    std::string Q2bbLine(int i) const { return platform::ReadAllLines(folder / "q2bb.cbr")[size_t(i)]; }

    review::JournaledReview journaled;
};

TEST_F(JournaledRun, ChangeUndoAndPassWriteTheirRows)
{
    Start();
    ASSERT_EQ(TopLine(), kRec[0]);
    Select(kMatch[0]);
    Change();
    Undo();
    NextNil(); // its one Change taken back: left open, so passed
    ASSERT_EQ(TopLine(), kRec[1]);
    NextNil(); // left without a Change
    ASSERT_EQ(TopLine(), kRec[2]);
    EXPECT_TRUE(Shown().empty());

    const std::vector<JournalRow> rows = Rows();
    ASSERT_EQ(rows.size(), 5u);
    const auto expectRow = [](const JournalRow& row, std::string_view event, std::string_view before,
                              std::string_view after, std::string_view outcome, std::string_view result) {
        EXPECT_EQ(row.event, event);
        EXPECT_EQ(row.log, "q1aa.cbr");
        EXPECT_EQ(row.before, before);
        EXPECT_EQ(row.after, after);
        EXPECT_EQ(row.missedOutcome, outcome);
        EXPECT_EQ(row.result, result);
        EXPECT_EQ(row.operatorName, review::OperatorName());
        EXPECT_EQ(row.host, review::HostName());
        EXPECT_EQ(row.time.size(), 20u);
    };
    expectRow(rows[0], "change", kMatch[0], Remarked(kMatch[0]), "", "begun");
    expectRow(rows[1], "change", kMatch[0], Remarked(kMatch[0]), "entry removed", "done");
    expectRow(rows[2], "undo", Remarked(kMatch[0]), kMatch[0], "restored", "done");
    expectRow(rows[3], "passed", "", "", "", "");
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[size_t(i)].line, 3u);
        EXPECT_EQ(rows[size_t(i)].record, kRec[0]);
        EXPECT_EQ(rows[size_t(i)].correspondent, "q2bb.cbr");
        EXPECT_EQ(rows[size_t(i)].changedLine, 3u);
        EXPECT_EQ(rows[size_t(i)].code, "CALL");
        EXPECT_EQ(rows[size_t(i)].missed, "missed/q1ab.err");
        EXPECT_EQ(rows[size_t(i)].change, rows[0].change);
    }
    EXPECT_FALSE(rows[0].change.empty());
    expectRow(rows[4], "passed", "", "", "", "");
    EXPECT_EQ(rows[3].line, 3u);
    EXPECT_EQ(rows[3].record, kRec[0]);
    EXPECT_EQ(rows[3].change, "");
    EXPECT_EQ(rows[4].line, 4u);
    EXPECT_EQ(rows[4].record, kRec[1]);
    EXPECT_EQ(rows[4].change, "");
}

// Whether Next NIL_ journals the record left as passed, after its Changes
// and undos: only when no Change of it stands.
TEST_F(JournaledRun, PassedOnlyWhenNoChangeStands)
{
    struct Case {
        const char* steps; // c: Change of the first match, C: of the second, u: undo
        bool passed;
    };
    for (const Case& c : {Case{"", true}, Case{"c", false}, Case{"cu", true}, Case{"cuc", false},
                          Case{"cCu", false}, Case{"cCuu", true}}) {
        SCOPED_TRACE(c.steps);
        // The last case's log is let go first: Windows writes no file held open.
        NewSitting();
        SetUp();
        folder.Write("missed/q1ab.err", "Q2BB\r\nQ2BB\r\nQ2BB\r\nQ3CC\r\n");
        if (PathExists(folder / review::kJournalName))
            std::remove((folder / review::kJournalName).c_str());
        NewSitting();
        ShowFolder();
        Start();
        for (const char* step = c.steps; *step; ++step) {
            if (*step == 'u') {
                Undo();
                continue;
            }
            Select(kMatch[*step == 'c' ? 0 : 1]);
            Change();
        }
        NextNil();
        const std::vector<JournalRow> rows = Rows();
        const bool passed = !rows.empty() && rows.back().event == review::kEventPassed && rows.back().line == 3u;
        EXPECT_EQ(passed, c.passed);
    }
}

// What the last Change or undo did, as the window tells it.
TEST_F(JournaledRun, LastEditTellsWhatTheChangeDid)
{
    Start();
    Select(kMatch[0]);
    Change();
    ASSERT_TRUE(journaled.LastEdit());
    review::JournaledReview::EditOutcome edit = *journaled.LastEdit();
    EXPECT_FALSE(edit.undo);
    EXPECT_EQ(edit.log, "q2bb.cbr");
    EXPECT_EQ(edit.line, 3u);
    EXPECT_EQ(edit.code, "CALL");
    EXPECT_EQ(edit.call, "Q2BB");
    EXPECT_EQ(edit.missed, "missed/q1ab.err");
    EXPECT_EQ(edit.missedOutcome, review::MissedListOutcome::EntryRemoved);
    EXPECT_EQ(edit.callsLeft, std::optional<size_t>(1));
    EXPECT_TRUE(edit.logRewritten);
    EXPECT_EQ(edit.error, "");

    Undo();
    ASSERT_TRUE(journaled.LastEdit());
    edit = *journaled.LastEdit();
    EXPECT_TRUE(edit.undo);
    EXPECT_EQ(edit.line, 3u);
    EXPECT_EQ(edit.code, "????");
    EXPECT_EQ(edit.error, "");

    // The list gone: the log is rewritten, the list not found.
    std::remove((folder / "missed/q1ab.err").c_str());
    EXPECT_THROW(Change(), platform::IoError);
    ASSERT_TRUE(journaled.LastEdit());
    EXPECT_EQ(journaled.LastEdit()->missedOutcome, review::MissedListOutcome::NotFound);
    EXPECT_TRUE(journaled.LastEdit()->logRewritten);
    EXPECT_EQ(journaled.LastEdit()->error, "File not found");

    // A walk step forgets it.
    NextNil();
    EXPECT_FALSE(journaled.LastEdit());
}

TEST_F(JournaledRun, MissedListOutcomes)
{
    // Erased: the list's only entry goes; not found: the list is gone; no
    // entry: the list does not hold the call.
    folder.Write("missed/q1ab.err", "Q2BB\r\n");
    Start();
    Select(kMatch[0]);
    Change();
    NextNil();
    Select(kMatch[1]);
    EXPECT_THROW(Change(), platform::IoError);
    folder.Write("missed/q1ab.err", "Q3CC\r\n");
    NextNil();
    Select(kMatch[2]);
    Change();
    const std::vector<JournalRow> rows = Rows();
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[1].missedOutcome, "list erased");
    EXPECT_EQ(rows[1].result, "done");
    EXPECT_EQ(rows[3].missedOutcome, "not found");
    EXPECT_EQ(rows[3].result, "File not found");
    EXPECT_EQ(rows[5].missedOutcome, "no entry");
    EXPECT_EQ(rows[5].result, "done");
}

#if defined(_WIN32)
TEST(KilledChange, IsFoundAtTheNextStartAndFinishedOrLeft)
{
    GTEST_SKIP() << "ends a forked copy of the test at each step of Change; killed writes are tested by "
                    "KilledWrites with TerminateProcess";
}
#else
// --- Changes cut short ------------------------------------------------------

struct KillCase {
    const char* label;
    // Where the child dies: "begun" (begun row on disk, nothing touched),
    // "rename" (the log replaced, the missed list not yet read) or "ended"
    // (both files done, no end row).
    std::string_view step;
    bool answer;
    bool logRemarkedBefore;   // at the next Start
    bool missedListsBefore;
    const char* logState;
    const char* missedState;
};

const KillCase kKillCases[] = {
    {"after the begun row, Yes", "begun", true, false, true, "not re-marked", "still lists Q2BB"},
    {"after the begun row, No", "begun", false, false, true, "not re-marked", "still lists Q2BB"},
    {"after the log's rename, Yes", "rename", true, true, true, "re-marked", "still lists Q2BB"},
    {"after the log's rename, No", "rename", false, true, true, "re-marked", "still lists Q2BB"},
    {"before the end row, Yes", "ended", true, true, false, "re-marked", "no longer lists Q2BB"},
    {"before the end row, No", "ended", false, true, false, "re-marked", "no longer lists Q2BB"},
};

// The scratch list is cleared once the log has been rewritten, before the
// missed list is read into it.
class DyingScratchList : public testing_support::HeadlessLineList {
public:
    void Clear() override
    {
        if (armed)
            std::_Exit(9);
        HeadlessLineList::Clear();
    }
    bool armed = false;
};

class KilledChange : public JournaledRun, public testing::WithParamInterface<KillCase> {};

TEST_P(KilledChange, IsFoundAtTheNextStartAndFinishedOrLeft)
{
    const KillCase& c = GetParam();
    const int status = testing_support::RunInChild([&] {
        DyingScratchList scratch;
        view.view.scratchList = &scratch;
        Start();
        Select(kMatch[0]);
        journaled.onChangeStep = [&](std::string_view step) {
            if (step == c.step)
                std::_Exit(9);
        };
        scratch.armed = c.step == "rename";
        Change();
        return 0;
    });
    ASSERT_EQ(status, 9);
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(Q2bbLine(2) == Remarked(kMatch[0]), c.logRemarkedBefore);
    EXPECT_EQ(PathExists(folder / "missed/q1ab.err") && Bytes("missed/q1ab.err") == kQ1ab, c.missedListsBefore);
    const std::string logBefore = Bytes("q2bb.cbr");
    const bool missedThere = PathExists(folder / "missed/q1ab.err");
    const std::string missedBefore = missedThere ? Bytes("missed/q1ab.err") : "";

    view.messages.answers = {c.answer};
    Start();
    ASSERT_GE(Shown().size(), 1u);
    const ShownMessage& question = Shown()[0];
    EXPECT_EQ(question.kind, "question");
    EXPECT_EQ(question.caption, "Change cut short");
    for (const std::string& part : {std::string("Record: q1aa.cbr, line 3\n") + kRec[0],
                                    std::string("Log q2bb.cbr, line 3: ") + c.logState,
                                    std::string("Missed list missed/q1ab.err: ") + c.missedState})
        EXPECT_NE(question.text.find(part), std::string::npos) << part << "\nin\n" << question.text;
    EXPECT_EQ(Shown().size(), 1u);
    EXPECT_EQ(TopLine(), kRec[0]); // the walk goes on as always

    const std::vector<JournalRow> rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].event, "finished");
    EXPECT_EQ(rows[1].change, rows[0].change);
    if (c.answer) {
        EXPECT_EQ(rows[1].result, "done");
        EXPECT_EQ(Q2bbLine(2), Remarked(kMatch[0]));
        EXPECT_EQ(Bytes("missed/q1ab.err"), "Q3CC\r\n");
        EXPECT_EQ(rows[1].missedOutcome, c.missedListsBefore ? "entry removed" : "no entry");
        ASSERT_TRUE(journaled.ShownDecision());
        EXPECT_TRUE(journaled.ShownDecision()->changed);
    } else {
        EXPECT_EQ(rows[1].result, "left as it was");
        EXPECT_EQ(Bytes("q2bb.cbr"), logBefore);
        EXPECT_EQ(PathExists(folder / "missed/q1ab.err"), missedThere);
        if (missedThere) {
            EXPECT_EQ(Bytes("missed/q1ab.err"), missedBefore);
        }
        EXPECT_FALSE(journaled.ShownDecision());
    }

    // Answered once: the next Start asks nothing.
    NewSitting();
    Start();
    EXPECT_TRUE(Shown().empty());
}

INSTANTIATE_TEST_SUITE_P(EachStep, KilledChange, testing::ValuesIn(kKillCases), LabelName{});
#endif

// A begun row of a Change of `log` line `changedLine` from `before` to
// `after`, with missed list `missed`, for the record kRec[0].
JournalRow Begun(const std::string& id, const std::string& log, const std::string& missed, size_t changedLine,
                 const std::string& before, const std::string& after)
{
    JournalRow begun;
    begun.time = "2024-08-03T15:08:00Z";
    begun.operatorName = "mallory";
    begun.host = "desk9"; // begun on another machine of a shared folder
    begun.event = "change";
    begun.change = id;
    begun.log = "q1aa.cbr";
    begun.line = 3;
    begun.record = kRec[0];
    begun.correspondent = log;
    begun.changedLine = changedLine;
    begun.before = before;
    begun.after = after;
    begun.code = "CALL";
    begun.missed = missed;
    begun.result = "begun";
    return begun;
}

// The journal is outside input: a Change cut short is finished only where it
// names what the walk itself touches. The others get no question; one box
// lists them, naming the wrong file, and nothing is written for them.
struct NotActedOnCase {
    const char* label;
    std::string log;
    std::string missed;
    std::string why; // as the box gives it, after "line N: "
};

TEST_F(JournaledRun, CutChangesNamingFilesTheWalkDoesNotTouchAreListedAndNotActedOn)
{
    using namespace std::string_literals;
    testing_support::TempFolder outside;
    outside.Write("victim.cbr", Header("Q2BB") + CrLf({kMatch[0]}));
    const std::string way = "../" + outside.path().substr(outside.path().rfind('/') + 1);
    folder.Write("notes.txt", CrLf({kMatch[0]}));
    folder.Write("x.err", "Q2BB\r\n");
    std::vector<NotActedOnCase> cases{
        {"the journal", "quellnor-journal.csv", "missed/q1ab.err", "the log \"quellnor-journal.csv\" is the journal"},
        {"a .txt file", "notes.txt", "missed/q1ab.err", "the log \"notes.txt\" is not a log of this folder"},
        {"a way out of missed", "q2bb.cbr", "missed/../x.err",
         "the missed list \"missed/../x.err\" is not a missed list of this folder (missed/<name>.err)"},
        {"a missed list that is no .err", "q2bb.cbr", "missed/q1ab.txt",
         "the missed list \"missed/q1ab.txt\" is not a missed list of this folder (missed/<name>.err)"},
        {"a NUL in the name", "q2bb.cbr\0.txt"s, "missed/q1ab.err",
         "the log \"q2bb.cbr\\x00.txt\" is not a log of this folder"},
        {"a way out of the folder", way + "/victim.cbr", "missed/q1ab.err",
         "the log \"" + way + "/victim.cbr\" is not a log of this folder"},
    };
#if !defined(_WIN32)
    // A log's name that is a link to the journal.
    ASSERT_EQ(::symlink("quellnor-journal.csv", (folder / "q9zz.cbr").c_str()), 0);
    cases.push_back({"a link to the journal", "q9zz.cbr", "missed/q1ab.err", "the log \"q9zz.cbr\" is the journal"});
#endif
    for (size_t i = 0; i < cases.size(); ++i)
        review::AppendJournalRow(folder.path(), Begun("x-" + std::to_string(i), cases[i].log, cases[i].missed, 3,
                                                      kMatch[0], Remarked(kMatch[0])));
    // And one Change cut short that is finished as always.
    review::AppendJournalRow(folder.path(), Begun("good", "q2bb.cbr", "missed/q1ab.err", 3, kMatch[0],
                                                  Remarked(kMatch[0])));
    const std::string journal = Bytes("quellnor-journal.csv");
    const std::string q2bb = Bytes("q2bb.cbr");

    view.messages.answers = {true};
    Start();
    ASSERT_EQ(Shown().size(), 2u);
    EXPECT_EQ(Shown()[0].kind, "information");
    EXPECT_EQ(Shown()[0].caption, "Change cut short");
    std::string list;
    for (size_t i = 0; i < cases.size(); ++i)
        list += "line " + std::to_string(i + 2) + ": " + cases[i].why + "\n";
    EXPECT_EQ(Shown()[0].text, review::OpenChangesNotActedOnText({})+ list);
    EXPECT_EQ(Shown()[1].kind, "question");
    EXPECT_NE(Shown()[1].text.find("Log q2bb.cbr, line 3: not re-marked"), std::string::npos) << Shown()[1].text;

    // Only the good one is finished and journaled.
    const std::vector<JournalRow> rows = Rows();
    ASSERT_EQ(rows.size(), cases.size() + 2);
    EXPECT_EQ(rows.back().event, "finished");
    EXPECT_EQ(rows.back().change, "good");
    EXPECT_EQ(rows.back().result, "done");
    EXPECT_EQ(Bytes("quellnor-journal.csv").substr(0, journal.size()), journal);
    EXPECT_EQ(Q2bbLine(2), Remarked(kMatch[0]));
    std::string q2bbAfter = q2bb;
    q2bbAfter.replace(q2bb.find(kMatch[0]), kMatch[0].size(), Remarked(kMatch[0]));
    EXPECT_EQ(Bytes("q2bb.cbr"), q2bbAfter);
    EXPECT_EQ(Bytes("notes.txt"), CrLf({kMatch[0]}));
    EXPECT_EQ(Bytes("x.err"), "Q2BB\r\n");
    EXPECT_EQ(ReadBytes(outside / "victim.cbr"), Header("Q2BB") + CrLf({kMatch[0]}));
    EXPECT_EQ(Bytes("missed/q1ab.err"), "Q3CC\r\n");

    // Not acted on, they stay open: the box comes again, the question not.
    NewSitting();
    Start();
    ASSERT_EQ(Shown().size(), 1u) << Shown()[1].kind << ": " << Shown()[1].text;
    EXPECT_EQ(Shown()[0].kind, "information");
}

// Many Changes cut short: one box says how many and offers Finish all, Leave
// all and One by one.
struct ManyCase {
    const char* label;
    int choice; // 0 Finish all, 1 Leave all, 2 One by one
    bool finished;
};

void PrintTo(const ManyCase& c, std::ostream* os) { *os << c.label; }

class ManyCutChanges : public JournaledRun, public testing::WithParamInterface<ManyCase> {};

TEST_P(ManyCutChanges, AreAnsweredInOneBox)
{
    constexpr size_t kCount = 200;
    std::vector<std::string> lines{"START-OF-LOG: 3.0", "CALLSIGN: Q2BB"};
    for (size_t i = 0; i < kCount; ++i)
        lines.push_back(Qso("05", "0705", "Q2BB", "Q1AB", "????", "010", std::to_string(100 + i)));
    lines.push_back("END-OF-LOG:");
    folder.Write("q2bb.cbr", CrLf(lines) + "\x1A tail");
    for (size_t i = 0; i < kCount; ++i)
        review::AppendJournalRow(folder.path(), Begun("c-" + std::to_string(i), "q2bb.cbr", "missed/q1ab.err", i + 3,
                                                      lines[i + 2], Remarked(lines[i + 2])));
    const std::string before = Bytes("q2bb.cbr");

    view.messages.choices = {GetParam().choice};
    view.messages.answers = std::vector<bool>(kCount, false);
    Start();
    ASSERT_FALSE(Shown().empty());
    EXPECT_EQ(Shown()[0], (ShownMessage{"choice", review::ManyOpenChangesText(kCount), "Change cut short"}));
    EXPECT_EQ(Shown()[0].text.substr(0, 45), "200 Changes were cut short and are still open");
    EXPECT_EQ(view.messages.buttons, (std::vector<std::string>{"Finish all|Leave all|One by one"}));
    const size_t questions = GetParam().choice == 2 ? kCount : 0;
    EXPECT_EQ(Shown().size(), 1 + questions);

    std::vector<std::string> after = lines;
    if (GetParam().finished)
        for (size_t i = 0; i < kCount; ++i)
            after[i + 2] = Remarked(lines[i + 2]);
    EXPECT_EQ(Bytes("q2bb.cbr"), GetParam().finished ? CrLf(after) + "\x1A tail" : before);
    EXPECT_EQ(Bytes("missed/q1ab.err"), GetParam().finished ? "Q3CC\r\n" : kQ1ab);
    const std::vector<JournalRow> rows = Rows();
    ASSERT_EQ(rows.size(), 2 * kCount);
    for (size_t i = kCount; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].event, "finished");
        EXPECT_EQ(rows[i].result, GetParam().finished ? "done" : "left as it was");
    }

    // Each answered: the next Start asks nothing.
    NewSitting();
    Start();
    for (const ShownMessage& m : Shown())
        ADD_FAILURE() << m.kind << ": " << m.text;
}

INSTANTIATE_TEST_SUITE_P(Table, ManyCutChanges,
                         testing::Values(ManyCase{"finish all", 0, true}, ManyCase{"leave all", 1, false},
                                         ManyCase{"one by one, each No", 2, false}),
                         LabelName{});

// --- Resume -------------------------------------------------------------------

TEST_F(JournaledRun, ResumeGoesStraightToTheFirstOpenRecord)
{
    // First sitting: record 1 changed, record 2 passed, record 3 changed and
    // undone as the sitting ends (no Next NIL_ after it); record 4 is open.
    Start();
    Select(kMatch[0]);
    Change();
    NextNil();
    ASSERT_EQ(TopLine(), kRec[1]);
    NextNil();
    ASSERT_EQ(TopLine(), kRec[2]);
    Select(kMatch[2]);
    Change();
    Undo();

    NewSitting();
    Start();
    ASSERT_EQ(TopLine(), kRec[0]);
    ASSERT_TRUE(journaled.ShownDecision());
    EXPECT_EQ(review::DescribeDecision(*journaled.ShownDecision()).substr(0, 19), "changed to CALL by ");
    EXPECT_EQ(journaled.SettledRows(state), (std::vector<int>{2}));
    Resume(); // over the passed record 2
    EXPECT_EQ(TopLine(), kRec[2]); // undone: open again
    EXPECT_FALSE(journaled.ShownDecision());
    EXPECT_TRUE(journaled.SettledRows(state).empty());
    Resume(); // passes record 3
    EXPECT_EQ(TopLine(), kRec[3]);
    Resume();
    EXPECT_EQ(Shown(), (std::vector<ShownMessage>{kAllFilesCheckedBox}));

    // The plain walk stops at every record, decided or not.
    NewSitting();
    Start();
    for (int i = 1; i < 4; ++i) {
        NextNil();
        EXPECT_EQ(TopLine(), kRec[i]);
    }
    // Resume left records 3 and 4 without a Change: passed.
    const std::optional<review::Decision> passed = journaled.ShownDecision();
    ASSERT_TRUE(passed);
    EXPECT_FALSE(passed->changed);
}

// Two logs whose names differ only in letter case are two logs where the
// folder holds both: deciding one decides nothing of the other, in a later
// sitting and in the report.
TEST_F(JournaledRun, CaseTwinsKeepTheirOwnDecisionsOverTwoSittings)
{
    SKIP_ON_WINDOWS(kNoCaseTwins);
    folder.Write("Q1AA.CBR", Bytes("q1aa.cbr"));
    ShowFolder();
    if (view.fileList.names.size() != 3 || !platform::FolderTellsCaseApart(folder.path()))
        GTEST_SKIP() << "the file system of " << folder.path() << " takes q1aa.cbr and Q1AA.CBR for one name";
    ASSERT_EQ(view.fileList.names, (std::vector<std::string>{"Q1AA.CBR", "q1aa.cbr", "q2bb.cbr"}));

    // First sitting: the four records of Q1AA.CBR passed.
    Start();
    for (int i = 0; i < 4; ++i)
        NextNil();
    ASSERT_EQ(TopLine(), kRec[0]);
    ASSERT_EQ(state.CheckedLog.Path(), folder / "q1aa.cbr");

    NewSitting();
    Start();
    ASSERT_EQ(state.CheckedLog.Path(), folder / "Q1AA.CBR");
    ASSERT_TRUE(journaled.ShownDecision());
    Resume();
    EXPECT_EQ(TopLine(), kRec[0]);
    EXPECT_EQ(state.CheckedLog.Path(), folder / "q1aa.cbr");
    EXPECT_FALSE(journaled.ShownDecision());
    EXPECT_TRUE(Shown().empty());

    const review::ReviewReport report = review::MakeReviewReport(folder.path());
    ASSERT_EQ(report.logs.size(), 3u);
    EXPECT_EQ(report.logs[0].log, "Q1AA.CBR");
    EXPECT_EQ(report.logs[0].passed, 4u);
    EXPECT_EQ(report.logs[0].open, 0u);
    EXPECT_EQ(report.logs[1].log, "q1aa.cbr");
    EXPECT_EQ(report.logs[1].passed, 0u);
    EXPECT_EQ(report.logs[1].open, 4u);
}

TEST_F(JournaledRun, ResumeReadsTheLogOfTheRecordItStopsAtAlone)
{
    // Records 1 to 3 passed in a first sitting; record 4 is open.
    Start();
    for (int i = 1; i < 4; ++i)
        NextNil();
    ASSERT_EQ(TopLine(), kRec[3]);

    NewSitting();
    Start();
    ASSERT_TRUE(journaled.ShownDecision());
    view.logList.blocksAssigned.clear();
    Resume();
    EXPECT_EQ(TopLine(), kRec[3]);
    EXPECT_FALSE(journaled.ShownDecision());
    // Records 2 and 3 were passed over by the journal alone.
    EXPECT_EQ(view.logList.blocksAssigned, (std::vector<std::string>{folder / "q2bb.cbr"}));
    EXPECT_EQ(view.logList.SelectedIndex(), 5);
    EXPECT_EQ(Rows().size(), 3u); // nothing new: record 1 was decided
}

// The walk gives the window a turn between logs; the operator stops it at
// one: the step ends there, the record shown before is journaled as
// passed, and the next press goes on from that log.
TEST_F(JournaledRun, AWalkStoppedByTheOperatorEndsBetweenLogsAndTheNextPressGoesOn)
{
    folder.Write("q1aa.cbr", Header("Q1AA") + CrLf({kRec[0], "END-OF-LOG:"}));
    folder.Write("q1ab.cbr", Header("Q1AB") + CrLf({"END-OF-LOG:"}));
    folder.Write("q1ac.cbr", Header("Q1AC") + CrLf({"END-OF-LOG:"}));
    folder.Write("q1ad.cbr", Header("Q1AD") + CrLf({kRec[1], "END-OF-LOG:"}));
    ShowFolder();
    const std::pair<const char*, std::function<void()>> steps[] = {{"Next NIL_", [this] { NextNil(); }},
                                                                   {"resume", [this] { Resume(); }}};
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        std::filesystem::remove(testing_support::FsPath(folder / "quellnor-journal.csv"));
        NewSitting();
        Start();
        ASSERT_EQ(TopLine(), kRec[0]);
        int turns = 0;
        view.window.goOn = [&turns] { return ++turns < 2; }; // stops with q1ac.cbr opened
        step();
        EXPECT_EQ(turns, 2);
        EXPECT_EQ(TopLine(), kRec[0]);
        EXPECT_EQ(view.progress.Position(), 2);
        EXPECT_EQ(state.FileIndex, 3);
        EXPECT_FALSE(journaled.Shown());
        EXPECT_TRUE(Shown().empty());
        ASSERT_EQ(Rows().size(), 1u);
        EXPECT_EQ(Rows()[0].event, "passed");
        EXPECT_EQ(Rows()[0].record, kRec[0]);

        view.window.goOn = nullptr;
        step();
        EXPECT_EQ(TopLine(), kRec[1]);
        EXPECT_EQ(view.progress.Position(), 3);
        EXPECT_EQ(Rows().size(), 1u);
    }
}

TEST_F(JournaledRun, AResumeStoppedAtADecidedRecordShowsIt)
{
    folder.Write("q1aa.cbr", Header("Q1AA") + CrLf({kRec[0], "END-OF-LOG:"}));
    folder.Write("q1ab.cbr", Header("Q1AB") + CrLf({kRec[1], kRec[2], "END-OF-LOG:"}));
    ShowFolder();
    Start();
    NextNil();
    NextNil();
    ASSERT_EQ(TopLine(), kRec[2]);
    NextNil(); // all three passed
    ASSERT_EQ(Shown(), (std::vector<ShownMessage>{kAllFilesCheckedBox}));

    NewSitting();
    Start();
    int turns = 0;
    // One turn at the boundary, then one at record 2.
    view.window.goOn = [&turns] { return ++turns < 2; };
    Resume();
    EXPECT_EQ(TopLine(), kRec[1]);
    ASSERT_TRUE(journaled.ShownDecision());
    EXPECT_FALSE(journaled.ShownDecision()->changed);
    EXPECT_EQ(view.logList.Count(), 7);
    view.window.goOn = nullptr;
    Resume();
    EXPECT_EQ(Shown(), (std::vector<ShownMessage>{kAllFilesCheckedBox}));
    EXPECT_EQ(Rows().size(), 3u);
}

// --- Journals that are damaged, foreign or cannot be written -----------------

TEST_F(JournaledRun, ADamagedRowIsReportedOnceAndTheJournalIsNeverRewritten)
{
    Start();
    Select(kMatch[0]);
    Change();
    const std::string good = Bytes("quellnor-journal.csv");
    folder.Write("quellnor-journal.csv", good + "2024,x,y\r\n");
    NewSitting();
    Start();
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].text, "The journal quellnor-journal.csv holds rows that cannot be read, at line 4. They "
                               "are passed over; the file is left as it is.");
    ASSERT_TRUE(journaled.ShownDecision()); // the good rows still count
    NextNil();
    EXPECT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Bytes("quellnor-journal.csv").substr(0, good.size() + 10), good + "2024,x,y\r\n");
}

TEST_F(JournaledRun, AFileThatIsNotAJournalIsLeftAlone)
{
    folder.Write("quellnor-journal.csv", "name,phone\r\nAda,1\r\n");
    Start();
    Select(kMatch[0]);
    Change();
    NextNil();
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_NE(Shown()[0].text.find("is not a journal of this program"), std::string::npos);
    EXPECT_EQ(Bytes("quellnor-journal.csv"), "name,phone\r\nAda,1\r\n");
    EXPECT_EQ(Q2bbLine(2), Remarked(kMatch[0]));
}

TEST_F(JournaledRun, AnUnwritableJournalIsSaidOncePerStartAndTheReviewGoesOn)
{
    folder.Write("quellnor-journal.csv", "");
    ASSERT_EQ(::chmod((folder / "quellnor-journal.csv").c_str(), 0444), 0);
    const ShownMessage box{"information",
                           "The journal quellnor-journal.csv cannot be written (File access denied). The review "
                           "goes on; its decisions are not recorded.",
                           "Quellnor"};
    Start();
    Select(kMatch[0]);
    Change();
    EXPECT_EQ(Q2bbLine(2), Remarked(kMatch[0]));
    EXPECT_EQ(Bytes("missed/q1ab.err"), "Q3CC\r\n");
    NextNil();
    NextNil();
    EXPECT_EQ(Shown(), (std::vector<ShownMessage>{box}));
    // The decisions of this run still show, though the file could not keep them.
    Start();
    ASSERT_TRUE(journaled.ShownDecision());
    NextNil();
    NextNil(); // records 1 and 2 are decided: nothing to write
    EXPECT_EQ(Shown(), (std::vector<ShownMessage>{box}));
    NextNil(); // record 3 passed
    EXPECT_EQ(Shown(), (std::vector<ShownMessage>{box, box}));
    EXPECT_EQ(Bytes("quellnor-journal.csv"), "");
}

#if defined(_WIN32)
TEST_F(JournaledRun, AReadOnlyFolderAsAnOrdinaryUser)
{
    GTEST_SKIP() << "another user's rights need a second account";
}
#else
TEST_F(JournaledRun, AReadOnlyFolderAsAnOrdinaryUser)
{
    ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);
    const int status = testing_support::RunInChild([&] {
        if (!testing_support::BecomeNobody())
            return 77;
        Start();
        NextNil();
        const bool ok = Shown().size() == 1 && Shown()[0].text.find("cannot be written (File access denied)") != std::string::npos
                     && TopLine() == kRec[1];
        return ok ? 0 : 1;
    });
    ::chmod(folder.path().c_str(), 0755);
    if (status == 77)
        GTEST_SKIP() << "cannot become nobody";
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(PathExists(folder / "quellnor-journal.csv"));
}
#endif

} // namespace

// Ctrl+N's row: the record kept as a NIL with its note, a decision of its
// own that Next NIL_ does not pass over again, Shift+F3 goes past at the
// next sitting and the report counts; a Change's note in both its rows.
TEST_F(JournaledRun, LeftNilAndNotesAreJournaledAndDecide)
{
    Start();
    ASSERT_EQ(TopLine(), kRec[0]);
    journaled.LeftNil(view.view, "heard, \"not in log\"");
    ASSERT_TRUE(journaled.ShownDecision());
    EXPECT_TRUE(journaled.ShownDecision()->leftNil);
    EXPECT_EQ(journaled.ShownDecision()->note, "heard, \"not in log\"");
    EXPECT_EQ(review::DescribeDecision(*journaled.ShownDecision()).rfind("left NIL by " + review::OperatorName() + " on ", 0),
              0u);
    NextNil();
    ASSERT_EQ(TopLine(), kRec[1]);
    Select(kMatch[1]);
    journaled.NoteNextChange("busted call");
    Change();
    NextNil();
    ASSERT_EQ(TopLine(), kRec[2]);
    Select(kMatch[2]);
    Change(); // the note was for one Change only

    const std::vector<JournalRow> rows = Rows();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].event, review::kEventLeftNil);
    EXPECT_EQ(rows[0].line, 3u);
    EXPECT_EQ(rows[0].record, kRec[0]);
    EXPECT_EQ(rows[0].note, "heard, \"not in log\"");
    for (const size_t i : {1u, 2u}) {
        EXPECT_EQ(rows[i].event, review::kEventChange);
        EXPECT_EQ(rows[i].note, "busted call");
    }
    EXPECT_EQ(rows[3].note, "");
    EXPECT_EQ(rows[4].note, "");
    EXPECT_EQ(journaled.ShownDecision()->note, "");

    // A new journal's header has the note column; the report counts the kept NIL.
    const std::string bytes = testing_support::ReadBytes(folder / review::kJournalName);
    EXPECT_EQ(bytes.rfind(review::JournalHeader(), 0), 0u);
    EXPECT_NE(review::JournalHeader().find(",note\r\n"), std::string::npos);
    const review::ReviewReport report = review::MakeReviewReport(folder.path());
    EXPECT_EQ(report.total.leftNil, 1u);
    EXPECT_EQ(report.total.changed, 2u);
    EXPECT_EQ(report.total.passed, 0u);
    EXPECT_EQ(report.total.open, 1u);

    // The next sitting's Shift+F3 passes over the kept NIL and the Changes.
    NewSitting();
    ShowFolder();
    Start();
    ASSERT_EQ(TopLine(), kRec[0]);
    Resume();
    EXPECT_EQ(TopLine(), kRec[3]);
    EXPECT_EQ(Rows().size(), 5u); // a decided record is not journaled as passed
}

// A journal begun before the note column: read as it is, its rows decided
// as before, and the rows added to it keep its shape (no note column, the
// note itself not kept), so the file still reads as one table.
TEST_F(JournaledRun, AnOldJournalKeepsItsShape)
{
    JournalRow passed;
    passed.time = "2024-08-03T15:08:00Z";
    passed.operatorName = "alice";
    passed.host = "h1";
    passed.event = std::string(review::kEventPassed);
    passed.log = "q1aa.cbr";
    passed.line = 3;
    passed.record = kRec[0];
    const std::string old = review::OldJournalHeader() + review::FormatJournalRow(passed, false);
    EXPECT_EQ(std::count(old.begin(), old.end(), ','), 2 * 15);
    folder.Write(review::kJournalName, old);

    Start();
    ASSERT_TRUE(journaled.ShownDecision());
    EXPECT_EQ(review::DescribeDecision(*journaled.ShownDecision()), "passed by alice on 2024-08-03 15:08 UTC");
    NextNil();
    ASSERT_EQ(TopLine(), kRec[1]);
    journaled.LeftNil(view.view, "a note the old journal cannot hold");

    const std::string bytes = testing_support::ReadBytes(folder / review::kJournalName);
    ASSERT_EQ(bytes.rfind(old, 0), 0u); // never rewritten
    const review::ParsedJournal parsed = review::ParseJournal(bytes);
    EXPECT_TRUE(parsed.ours);
    EXPECT_FALSE(parsed.withNote);
    EXPECT_TRUE(parsed.damagedLines.empty());
    ASSERT_EQ(parsed.rows.size(), 2u);
    EXPECT_EQ(parsed.rows[0], passed);
    EXPECT_EQ(parsed.rows[1].event, review::kEventLeftNil);
    EXPECT_EQ(parsed.rows[1].line, 4u);
    EXPECT_EQ(parsed.rows[1].note, "");
    const std::string added = bytes.substr(old.size());
    EXPECT_EQ(std::count(added.begin(), added.end(), ','), 15);
    EXPECT_EQ(review::MakeReviewReport(folder.path()).total.leftNil, 1u);
}

// With shown rows on: one row per record shown, this instance's own; and
// Shift+F3 passes over a record another instance shows now, not over one
// whose shown row is hours old or that it has since moved on from.
// Shift+F3 passes over what another instance decided after this one's
// Start, read from the journal as it has grown.
TEST_F(JournaledRun, ResumePassesOverWhatAnotherInstanceDecidedSinceStart)
{
    Start();
    ASSERT_EQ(TopLine(), kRec[0]);
    JournalRow row;
    row.time = review::JournalTimeNow();
    row.operatorName = "bob";
    row.host = "desk2";
    row.event = std::string(review::kEventPassed);
    row.log = "q1aa.cbr";
    row.line = 4;
    row.record = kRec[1];
    review::AppendJournalRow(folder.path(), row);
    Resume();
    EXPECT_EQ(TopLine(), kRec[2]);
}

TEST_F(JournaledRun, ShownRowsAndAnotherInstancesRecord)
{
    journaled.JournalShownRecords(true);
    Start();
    ASSERT_EQ(TopLine(), kRec[0]);
    std::vector<JournalRow> rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].event, review::kEventShown);
    EXPECT_EQ(rows[0].line, 3u);
    EXPECT_EQ(rows[0].record, kRec[0]);
    EXPECT_EQ(rows[0].change, review::InstanceId());
    EXPECT_EQ(rows[0].host, review::HostName());
    EXPECT_FALSE(journaled.ShownDecision()); // it decides nothing

    // Another instance shows the second record: now, or five hours ago.
    const auto otherShows = [&](size_t record, std::string time) {
        JournalRow row;
        row.time = std::move(time);
        row.operatorName = "bob";
        row.host = "desk2";
        row.event = std::string(review::kEventShown);
        row.change = "4242";
        row.log = "q1aa.cbr";
        row.line = record + 3;
        row.record = kRec[record];
        review::AppendJournalRow(folder.path(), row);
    };
    struct Case {
        const char* label;
        bool recent;
        bool movedOn; // the other instance showed the third record after
        size_t stopsAt;
    } cases[] = {
        {"shown now", true, false, 2},
        {"shown five hours ago", false, false, 1},
        {"moved on since", true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::remove((folder / review::kJournalName).c_str());
        NewSitting();
        ShowFolder();
        journaled.JournalShownRecords(true);
        Start();
        ASSERT_EQ(TopLine(), kRec[0]);
        const long long now = *review::JournalSeconds(review::JournalTimeNow());
        const long long then = c.recent ? now - 60 : now - 5 * 3600;
        // The time back as the journal writes it.
        const long long days = then / 86400, seconds = then % 86400;
        const long long z = days + 719468, era = z / 146097, doe = z - era * 146097;
        const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
        const long long d = doy - (153 * mp + 2) / 5 + 1, m = mp < 10 ? mp + 3 : mp - 9;
        const long long y = yoe + era * 400 + (m <= 2);
        char time[128];
        std::snprintf(time, sizeof time, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ", y, m, d, seconds / 3600,
                      seconds / 60 % 60, seconds % 60);
        ASSERT_EQ(review::JournalSeconds(time), std::optional<long long>(then));
        otherShows(1, time);
        if (c.movedOn)
            otherShows(2, time);
        Resume();
        EXPECT_EQ(TopLine(), kRec[c.stopsAt]);
        // Only what was shown is journaled as shown: the first record and
        // the one Shift+F3 stopped at.
        rows = Rows();
        size_t shown = 0;
        for (const JournalRow& row : rows)
            shown += row.event == review::kEventShown && row.change == review::InstanceId();
        EXPECT_EQ(shown, 2u);
    }
}
