// Taking back Change, on real files: the log and the missed lists return
// byte for byte, or nothing is touched.

#include "review/change_undo.h"

#include "review_fixture.h"
#include "support/systems.h"

#include "platform/safe_rewrite.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <ostream>

namespace {

using namespace review_testing;
using testing_support::PathExists;

constexpr int kCall = 2;
constexpr int kDupe = 3;

// Q1AA's record of Q2BB; Q2BB's log holds Q1AB and Q1AC, busted calls of
// Q1AA. The log and the missed lists are written in shapes that a Change
// rewrites differently (no final line break, bytes after a Ctrl-Z, lower
// case), so that only a byte-exact undo gives them back.
const std::string kRecord = Qso("05", "0702", "Q1AA", "Q2BB", "NIL_");
const std::string kLineB = Qso("05", "0705", "Q2BB", "Q1AB", "????", "010", "001");
const std::string kLineC = Qso("05", "0710", "Q2BB", "Q1AC", "????", "011", "001");
const std::string kLineD = Qso("05", "0720", "Q2BB", "Q3CC", "_OK_", "012", "005");
const std::string kQ2bbLog = "START-OF-LOG: 3.0\r\nCALLSIGN: Q2BB\r\n" + kLineB + "\r\n" + kLineC + "\r\n" + kLineD +
                             "\r\nEND-OF-LOG:\x1A junk after the end";
const std::string kQ1abMissed = "q2bb\r\nQ3CC\r\nq2bb";     // Change leaves "Q3CC\r\n"
const std::string kQ1acMissed = "Q2BB\r\n\x1A old bytes"; // Change deletes it

// What the three files hold; "<none>" for a file that is not there.
struct Disk {
    std::string log, q1ab, q1ac;
    bool operator==(const Disk&) const = default;
};

void PrintTo(const Disk& d, std::ostream* os)
{
    *os << testing::PrintToString(d.log) << " | " << testing::PrintToString(d.q1ab) << " | "
        << testing::PrintToString(d.q1ac);
}

class ChangeUndoRun : public ReviewRun {
protected:
    void SetUp() override
    {
        folder.Write("q1aa.cbr", Header("Q1AA") + CrLf({kRecord, "END-OF-LOG:"}));
        folder.Write("q2bb.cbr", kQ2bbLog);
        folder.Write("missed/q1ab.err", kQ1abMissed);
        folder.Write("missed/q1ac.err", kQ1acMissed);
        ShowFolder();
        Start();
        ASSERT_EQ(TopLine(), kRecord);
        ASSERT_EQ(LogList(), (std::vector<std::string>{"START-OF-LOG: 3.0", "CALLSIGN: Q2BB", kLineB, kLineC,
                                                       kLineD, "END-OF-LOG:"}));
        original = DiskNow();
    }

    std::string FileOrNone(const std::string& name) const
    {
        return PathExists(folder / name) ? ReadBytes(folder / name) : "<none>";
    }
    Disk DiskNow() const { return {FileOrNone("q2bb.cbr"), FileOrNone("missed/q1ab.err"), FileOrNone("missed/q1ac.err")}; }

    // Change of the log-list entry `line` to the code at `code`.
    void ChangeLine(const std::string& line, int code)
    {
        Select(line);
        view.codeChoice.SetSelectedIndex(code);
        undo.ChangeWithUndo(state, view.view);
    }
    void Undo() { undo.Undo(state, view.view); }

    // After the last undo: the files as they were, list line `row` back to
    // `line` and selected, nothing left to take back, no box shown.
    void ExpectAllTakenBack(size_t row, const std::string& line)
    {
        EXPECT_EQ(DiskNow(), original);
        EXPECT_EQ(LogList()[row], line);
        EXPECT_EQ(Selected(), int(row));
        EXPECT_FALSE(undo.CanUndo());
        EXPECT_TRUE(Shown().empty());
    }

    static std::string Remarked(const std::string& line, std::string_view code)
    {
        return line.substr(0, line.find("###")) + "###  " + std::string(code);
    }

    review::ChangeUndo undo;
    Disk original;
};

TEST_F(ChangeUndoRun, TakesBackOneChangeByteForByte)
{
    ChangeLine(kLineB, kCall);
    // The Change itself is the plain Change, which keeps the bytes from the
    // Ctrl-Z on.
    ASSERT_EQ(LogList()[2], Remarked(kLineB, "CALL"));
    EXPECT_EQ(Bytes("q2bb.cbr"), CrLf(LogList()) + "\x1A junk after the end");
    EXPECT_EQ(Bytes("missed/q1ab.err"), "Q3CC\r\n");
    ASSERT_TRUE(undo.CanUndo());

    Undo();
    ExpectAllTakenBack(2, kLineB);
}

// The bytes from the Ctrl-Z on stay through Changes and their undo, byte for
// byte; the lines before it are written with CR LF.
TEST_F(ChangeUndoRun, KeepsTheBytesFromACtrlZOnThroughChangesAndUndo)
{
    const std::string tail = "\x1A junk after the end";
    ChangeLine(kLineB, kCall);
    const Disk afterFirst = DiskNow();
    EXPECT_EQ(afterFirst.log, CrLf(LogList()) + tail);
    ChangeLine(kLineC, kDupe);
    EXPECT_EQ(Bytes("q2bb.cbr"), CrLf(LogList()) + tail);
    EXPECT_EQ(LogList()[2], Remarked(kLineB, "CALL"));
    EXPECT_EQ(LogList()[3], Remarked(kLineC, "DUPE"));
    Undo();
    EXPECT_EQ(DiskNow(), afterFirst);
    Undo();
    EXPECT_EQ(DiskNow(), original);
    EXPECT_EQ(Bytes("q2bb.cbr"), kQ2bbLog);
}

TEST_F(ChangeUndoRun, TakesBackTwoChangesNewestFirst)
{
    ChangeLine(kLineB, kCall);
    const Disk afterFirst = DiskNow();
    const std::vector<std::string> listAfterFirst = LogList();
    ChangeLine(kLineC, kDupe);
    ASSERT_EQ(FileOrNone("missed/q1ac.err"), "<none>");

    Undo();
    EXPECT_EQ(DiskNow(), afterFirst);
    EXPECT_EQ(LogList(), listAfterFirst);
    EXPECT_EQ(Selected(), 3);
    ASSERT_TRUE(undo.CanUndo());

    Undo();
    EXPECT_EQ(LogList()[3], kLineC);
    ExpectAllTakenBack(2, kLineB);
}

// The second Change rewrites both files the first one left, the missed list
// with the same bytes: the first stays undoable after the second is undone.
TEST_F(ChangeUndoRun, TakesBackTwoChangesOfTheSameLine)
{
    ChangeLine(kLineB, kCall);
    const Disk afterFirst = DiskNow();
    ChangeLine(Remarked(kLineB, "CALL"), kDupe);
    ASSERT_EQ(LogList()[2], Remarked(kLineB, "DUPE"));
    ASSERT_EQ(DiskNow().q1ab, afterFirst.q1ab);

    Undo();
    EXPECT_EQ(DiskNow(), afterFirst);
    EXPECT_EQ(LogList()[2], Remarked(kLineB, "CALL"));
    Undo();
    EXPECT_EQ(DiskNow(), original);
    EXPECT_EQ(LogList()[2], kLineB);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(ChangeUndoRun, WritesAgainAMissedListTheChangeDeleted)
{
    ChangeLine(kLineC, kCall);
    ASSERT_EQ(FileOrNone("missed/q1ac.err"), "<none>");
    Undo();
    EXPECT_EQ(DiskNow(), original);
    EXPECT_EQ(LogList()[3], kLineC);
    EXPECT_EQ(Selected(), 3);
}

// An observer given to ChangeWithUndo hears the Change as it would alone.
TEST_F(ChangeUndoRun, PassesTheChangeOnToAnObserver)
{
    struct Events : review::ChangeObserver {
        void ChangeBegun(const review::ChangeRecord& r) override { seen.push_back("begun " + r.newLine); }
        void ChangeEnded(const review::ChangeRecord& r) override
        {
            seen.push_back("ended " + std::string(r.logRewritten ? "log" : "") +
                           (r.missed == review::MissedListOutcome::EntryRemoved ? " list" : ""));
        }
        std::vector<std::string> seen;
    } events;
    Select(kLineB);
    view.codeChoice.SetSelectedIndex(kCall);
    undo.ChangeWithUndo(state, view.view, &events);
    EXPECT_EQ(events.seen, (std::vector<std::string>{"begun " + Remarked(kLineB, "CALL"), "ended log list"}));
    Undo();
    EXPECT_EQ(DiskNow(), original);
}

// A Change that fails after rewriting the log: the error passes on as
// before, and undo puts back the log; the missed list was never touched.
TEST_F(ChangeUndoRun, TakesBackWhatAChangeDidBeforeItFailed)
{
    ::unlink((folder / "missed/q1ab.err").c_str());
    const Disk before = DiskNow();
    ExpectIoError([&] { ChangeLine(kLineB, kCall); }, platform::kFileNotFound, "File not found");
    ASSERT_NE(DiskNow(), before) << "the log was rewritten";
    ASSERT_TRUE(undo.CanUndo());
    Undo();
    EXPECT_EQ(DiskNow(), before);
    EXPECT_EQ(LogList()[2], kLineB);
}

TEST_F(ChangeUndoRun, TakesBackTheLogOfAChangeStoppedByAReadOnlyMissedList)
{
    ::chmod((folder / "missed/q1ab.err").c_str(), 0444);
    ExpectIoError([&] { ChangeLine(kLineB, kCall); }, platform::kAccessDenied, "File access denied");
    ASSERT_EQ(DiskNow().q1ab, original.q1ab);
    Undo();
    EXPECT_EQ(DiskNow(), original);
    EXPECT_EQ(LogList()[2], kLineB);
}

// The shown log is the log being scanned (a record naming its own station):
// Change fails before any file is written. The list is put back at once, so
// there is nothing to undo, and the Changes before it can still be undone.
class ChangeUndoOfScannedLog : public ReviewRun {};

TEST_F(ChangeUndoOfScannedLog, AChangeThatWroteNoFileLeavesNothingToUndo)
{
    const std::string own = Qso("05", "0701", "Q1AA", "Q1AA", "NIL_");
    const std::string line = Qso("05", "0705", "Q1AA", "Q1AB", "????");
    const std::vector<std::string> scanned{"START-OF-LOG: 3.0", "CALLSIGN: Q1AA", line, own, "END-OF-LOG:"};
    folder.Write("q1aa.cbr", CrLf(scanned));
    folder.Write("missed/q1ab.err", "Q1AA\r\n");
    ShowFolder();
    Start();
    ASSERT_EQ(TopLine(), own);

    review::ChangeUndo undo;
    view.logList.SetSelectedIndex(2);
    ExpectIoError([&] { undo.ChangeWithUndo(state, view.view); }, platform::kSharingViolation, "I/O error 32");
    EXPECT_EQ(LogList(), scanned);
    EXPECT_EQ(Selected(), 2);
    EXPECT_FALSE(undo.CanUndo());

    undo.Undo(state, view.view);
    EXPECT_EQ(LogList(), scanned);
    EXPECT_EQ(Bytes("q1aa.cbr"), CrLf(scanned));
    EXPECT_EQ(Bytes("missed/q1ab.err"), "Q1AA\r\n");
    EXPECT_TRUE(Shown().empty());
}

// --- Refused: a file is no longer what the Change left -------------------------

struct OutsideEdit {
    const char* label;
    const std::string* line; // the line changed
    void (*edit)(const testing_support::TempFolder&);
};

void PrintTo(const OutsideEdit& e, std::ostream* os) { *os << e.label; }

class UndoAfterOutsideEdit : public ChangeUndoRun, public testing::WithParamInterface<OutsideEdit> {};

TEST_P(UndoAfterOutsideEdit, ChangesNothingAndSaysSo)
{
    ChangeLine(*GetParam().line, kCall);
    const std::vector<std::string> list = LogList();
    const int selected = Selected();
    GetParam().edit(folder);
    const Disk edited = DiskNow();

    Undo();
    EXPECT_EQ(Shown(), (std::vector<ShownMessage>{{"error", std::string(review::kUndoRefused), "Error"}}));
    EXPECT_EQ(DiskNow(), edited);
    EXPECT_EQ(LogList(), list);
    EXPECT_EQ(Selected(), selected);
    EXPECT_TRUE(undo.CanUndo()) << "the Change stays; another try says the same";
}

void SameSizeOtherBytes(const testing_support::TempFolder& folder, const char* name)
{
    std::string bytes = ReadBytes(folder / name);
    bytes[bytes.size() / 2] ^= 1;
    folder.Write(name, bytes);
}

void Touch(const testing_support::TempFolder& folder, const char* name)
{
    const std::filesystem::path path = testing_support::FsPath(folder / name);
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) - std::chrono::hours(1000));
}

INSTANTIATE_TEST_SUITE_P(
    Table, UndoAfterOutsideEdit,
    testing::Values(
        OutsideEdit{"log_same_size", &kLineB,
                    [](const testing_support::TempFolder& f) { SameSizeOtherBytes(f, "q2bb.cbr"); }},
        OutsideEdit{"log_touched", &kLineB, [](const testing_support::TempFolder& f) { Touch(f, "q2bb.cbr"); }},
        OutsideEdit{"log_deleted", &kLineB,
                    [](const testing_support::TempFolder& f) { ::unlink((f / "q2bb.cbr").c_str()); }},
        OutsideEdit{"log_replaced_same_bytes", &kLineB,
                    [](const testing_support::TempFolder& f) {
                        const std::string bytes = ReadBytes(f / "q2bb.cbr");
                        ::unlink((f / "q2bb.cbr").c_str());
                        f.Write("q2bb.cbr", bytes);
                        Touch(f, "q2bb.cbr");
                    }},
        OutsideEdit{"missed_list_appended", &kLineB,
                    [](const testing_support::TempFolder& f) {
                        f.Write("missed/q1ab.err", ReadBytes(f / "missed/q1ab.err") + "Q4DD\r\n");
                    }},
        OutsideEdit{"missed_list_touched", &kLineB,
                    [](const testing_support::TempFolder& f) { Touch(f, "missed/q1ab.err"); }},
        OutsideEdit{"deleted_missed_list_made_again", &kLineC,
                    [](const testing_support::TempFolder& f) { f.Write("missed/q1ac.err", "Q5EE\r\n"); }}),
    LabelName());

// --- Nothing to take back ----------------------------------------------------------

TEST_F(ChangeUndoRun, DoesNothingWithNothingToUndo)
{
    const std::vector<std::string> list = LogList();
    const int selected = Selected();
    EXPECT_FALSE(undo.CanUndo());
    Undo();
    EXPECT_EQ(DiskNow(), original);
    EXPECT_EQ(LogList(), list);
    EXPECT_EQ(Selected(), selected);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(ChangeUndoRun, KeepsNothingAfterForget)
{
    ChangeLine(kLineB, kCall);
    const Disk changed = DiskNow();
    undo.Forget();
    EXPECT_FALSE(undo.CanUndo());
    Undo();
    EXPECT_EQ(DiskNow(), changed);
    EXPECT_EQ(LogList()[2], Remarked(kLineB, "CALL"));
}

// Next NIL_ without Forget: the list shows another state; undo must not
// write files the list no longer stands for.
TEST_F(ChangeUndoRun, TouchesNothingOnceTheListHasMovedOn)
{
    ChangeLine(kLineB, kCall);
    const Disk changed = DiskNow();
    NextNil();
    ASSERT_EQ(Shown(), std::vector<ShownMessage>{kAllFilesCheckedBox});
    Undo();
    EXPECT_EQ(DiskNow(), changed);
    EXPECT_FALSE(undo.CanUndo());
}

TEST_F(ChangeUndoRun, NotesNothingForAChangeThatChangedNothing)
{
    view.logList.SetSelectedIndex(-1);
    EXPECT_THROW(undo.ChangeWithUndo(state, view.view), platform::ListIndexError);
    EXPECT_FALSE(undo.CanUndo());

    view.logList.SetSelectedIndex(1); // a header line: no review marker
    undo.ChangeWithUndo(state, view.view);
    EXPECT_EQ(Shown(), (std::vector<ShownMessage>{{"error", std::string(review::kNoReviewMarker), "Error"}}));
    EXPECT_FALSE(undo.CanUndo());
    EXPECT_EQ(DiskNow(), original);
}

// --- A restore that fails part way ----------------------------------------------

// An undo whose log cannot be written changes neither the list nor a file;
// a Change after it writes only its own row, and both undo in turn.
TEST_F(ChangeUndoRun, AnUndoThatCannotWriteTheLogLeavesTheListAsOnDisk)
{
    ChangeLine(kLineB, kCall);
    const Disk afterChange = DiskNow();
    const std::vector<std::string> listAfterChange = LogList();
    platform::fault::InjectRewriteFault({platform::fault::Step::Write, 10, system_errors::kDiskFull});
    EXPECT_THROW(Undo(), platform::IoError);
    platform::fault::ClearRewriteFault();
    EXPECT_EQ(DiskNow(), afterChange);
    EXPECT_EQ(LogList(), listAfterChange);
    ASSERT_TRUE(undo.CanUndo());

    ChangeLine(kLineC, kDupe);
    std::vector<std::string> expected = listAfterChange;
    expected[3] = Remarked(kLineC, "DUPE");
    EXPECT_EQ(LogList(), expected);
    EXPECT_EQ(Bytes("q2bb.cbr"), CrLf(expected) + "\x1A junk after the end");
    Undo();
    EXPECT_EQ(DiskNow(), afterChange);
    Undo();
    EXPECT_EQ(DiskNow(), original);
    EXPECT_FALSE(undo.CanUndo());
}

TEST_F(ChangeUndoRun, FinishesAnUndoStoppedByAFileThatCannotBeWritten)
{
    ChangeLine(kLineB, kCall);
    const std::string missedLeft = Bytes("missed/q1ab.err");
    ::chmod((folder / "missed/q1ab.err").c_str(), 0444); // leaves size and time alone

    ExpectIoError([&] { Undo(); }, platform::kAccessDenied, "File access denied");
    EXPECT_EQ(Bytes("q2bb.cbr"), original.log) << "the log comes back first";
    EXPECT_EQ(LogList()[2], kLineB) << "and the list with it";
    EXPECT_EQ(Bytes("missed/q1ab.err"), missedLeft);
    ASSERT_TRUE(undo.CanUndo());

    ::chmod((folder / "missed/q1ab.err").c_str(), 0644);
    Undo();
    ExpectAllTakenBack(2, kLineB);
}

} // namespace
