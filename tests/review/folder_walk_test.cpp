// Start and the walk over the folder window's file list, on real folders.

#include "review_fixture.h"

#include "platform/file_snapshot.h"
#include "platform/safe_rewrite.h"
#include "platform/text_file.h"
#include "support/systems.h"


namespace {

using namespace review_testing;
using testing_support::ShownMessage;

// --- Which entries name a log -------------------------------------------------

struct NameCase {
    const char* label;
    bool log;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

class LogNames : public testing::TestWithParam<NameCase> {};

TEST_P(LogNames, AreTheNamesHoldingCbrOrLogAnywhere)
{
    EXPECT_EQ(review::NamesLog(GetParam().label), GetParam().log);
}

INSTANTIATE_TEST_SUITE_P(Table, LogNames,
                         testing::Values(NameCase{"A.LOG", true}, NameCase{"b.Cbr", true},
                                         NameCase{"notes.log.txt", true}, NameCase{"x.login", true},
                                         NameCase{"q1aa.cbr", true}, NameCase{".log", true},
                                         NameCase{"catalog.txt", false}, NameCase{"log.txt", false},
                                         NameCase{"q1aa.cb", false}, NameCase{"q1aa_log", false},
                                         NameCase{"", false}),
                         LabelName());

// --- The walk ------------------------------------------------------------------

class FolderWalk : public ReviewRun {};

// Each entry a log names is opened in list order, the progress position set
// to its index only; the other entries are passed over.
TEST_F(FolderWalk, OpensTheLogsOfTheNameTableInListOrder)
{
    for (const char* name : {"A.LOG", "b.Cbr", "catalog.txt", "log.txt", "notes.log.txt", "x.login"})
        folder.Write(name, Header(name) + "END-OF-LOG:\r\n");
    ShowFolder();
    ASSERT_EQ(view.fileList.names,
              (std::vector<std::string>{"A.LOG", "b.Cbr", "catalog.txt", "log.txt", "notes.log.txt", "x.login"}));

    view.progress.SetRange(0, int(view.fileList.names.size()));
    struct Step {
        std::string opened;
        int position;
        int fileIndex;
        bool operator==(const Step&) const = default;
    };
    std::vector<Step> steps;
    for (int i = 0; i < 4; ++i) {
        review::OpenNextLog(state, view.view);
        ASSERT_TRUE(state.CheckedLog.IsOpen());
        steps.push_back({state.CheckedLog.Path(), view.progress.Position(), state.FileIndex});
        EXPECT_EQ(state.SourceDir, folder.path());
    }
    EXPECT_EQ(steps, (std::vector<Step>{{folder / "A.LOG", 0, 1},
                                         {folder / "b.Cbr", 1, 2},
                                         {folder / "notes.log.txt", 4, 5},
                                         {folder / "x.login", 5, 6}}));
    EXPECT_TRUE(Shown().empty());
    // Right after the last entry's log is opened the bar shows its index,
    // not the maximum.
    EXPECT_EQ(view.progress.Position(), 5);
    EXPECT_EQ(view.progress.Maximum(), 6);
}

// Start spans the bar over every entry, logs or not, and the whole run
// reads every log (the last one included) before it reports completion.
TEST_F(FolderWalk, StartSpansTheBarOverAllEntriesAndReadsTheLastLogBeforeReporting)
{
    folder.Write("a.txt", "QSO: nothing here\r\n");
    folder.Write("q1aa.log", Header("Q1AA") + "END-OF-LOG:\r\n");
    folder.Write("readme", "x");
    folder.Write("q2bb.log", Header("Q2BB") + Qso("05", "0702", "Q2BB", "Q3CC", "NIL_") + "\r\nEND-OF-LOG:\r\n");
    folder.Write("q3cc.log", Header("Q3CC"));
    ShowFolder();

    view.topLine.SetText("typed");
    Start();
    EXPECT_EQ(view.progress.Minimum(), 0);
    EXPECT_EQ(view.progress.Maximum(), 5);
    EXPECT_EQ(view.progress.Position(), 2);
    EXPECT_EQ(TopLine(), Qso("05", "0702", "Q2BB", "Q3CC", "NIL_"));
    EXPECT_EQ(state.FileIndex, 3);
    EXPECT_TRUE(Shown().empty());

    NextNil();
    EXPECT_EQ(Shown(), (std::vector<ShownMessage>{kAllFilesCheckedBox}));
    EXPECT_EQ(state.FileIndex, 0);
    EXPECT_EQ(view.progress.Position(), 0);
    EXPECT_FALSE(state.CheckedLog.IsOpen());
}

// A name listed in capitals is opened as listed, not as its lower-cased
// form, even when a file of that form exists too.
TEST_F(FolderWalk, OpensAnEntryUnderTheNameAsListed)
{
    SKIP_ON_WINDOWS(kNoCaseTwins);
    folder.Write("Q1AA.CBR", Qso("05", "0702", "Q1AA", "Q2BB", "NIL_") + "\r\n");
    folder.Write("q1aa.cbr", Qso("05", "0702", "Q1AA", "Q9ZZ", "NIL_") + "\r\n");
    folder.Write("q2bb.log", "x\r\n");
    ShowFolder();
    view.fileList.names = {"Q1AA.CBR"};

    Start();
    EXPECT_EQ(state.CheckedLog.Path(), folder / "Q1AA.CBR");
    EXPECT_EQ(state.CorrCall, "q2bb");
    EXPECT_EQ(LogList(), (std::vector<std::string>{"x"}));
}

// An empty folder is reported once by Start; the report is shown before the
// run is reset.
TEST_F(FolderWalk, EmptyFolderIsReportedOnce)
{
    ShowFolder();
    view.logList.Append("old line");
    view.topLine.SetText("old record");
    view.progress.SetPosition(7);
    state.FileIndex = 3;
    bool listClearedWhenShown = true;
    view.messages.onShow = [&] { listClearedWhenShown = view.logList.Count() == 0 || view.topLine.IsEmpty(); };

    Start();
    EXPECT_EQ(Shown(), (std::vector<ShownMessage>{kAllFilesCheckedBox}));
    EXPECT_FALSE(listClearedWhenShown);
    EXPECT_EQ(view.progress.Maximum(), 0);
    EXPECT_EQ(view.progress.Position(), 0);
    EXPECT_EQ(state.FileIndex, 0);
    EXPECT_TRUE(LogList().empty());
    EXPECT_TRUE(view.topLine.IsEmpty());
    EXPECT_FALSE(state.CheckedLog.IsOpen());
}

// Entries that name no log are all passed over; the bar is moved to none of
// them, and the report sets it to 0.
TEST_F(FolderWalk, FolderWithoutLogsIsReportedOnceWithTheBarNeverMoved)
{
    folder.Write("catalog.txt", "QSO: x ###  NIL_\r\n");
    folder.Write("log.txt", "");
    folder.Write("notes", "");
    ShowFolder();
    view.progress.SetPosition(9);
    int positionWhenShown = -1;
    view.messages.onShow = [&] { positionWhenShown = view.progress.Position(); };

    Start();
    EXPECT_EQ(Shown(), (std::vector<ShownMessage>{kAllFilesCheckedBox}));
    EXPECT_EQ(positionWhenShown, 9);
    EXPECT_EQ(view.progress.Position(), 0);
    EXPECT_EQ(view.progress.Maximum(), 3);
    EXPECT_EQ(state.FileIndex, 0);
    EXPECT_FALSE(state.CheckedLog.IsOpen());
}

// A log that cannot be opened ends the walk at its entry: the index still
// points at it, the bar has moved to it, no log is open. Next NIL_ then
// reads with no log open; Start meets the same failure again.
TEST_F(FolderWalk, LogThatCannotBeOpenedStopsTheWalkAtItsEntry)
{
    folder.Write("a.log", Header("A") + "END-OF-LOG:\r\n");
    folder.Write("b.log", "");
    folder.Write("c.log", Qso("05", "0702", "C", "A", "NIL_") + "\r\n");
    ShowFolder();
    ASSERT_EQ(::unlink((folder / "b.log").c_str()), 0); // the list still shows it

    ExpectIoError([&] { Start(); }, platform::kFileNotFound, "File not found");
    EXPECT_EQ(state.FileIndex, 1);
    EXPECT_EQ(view.progress.Position(), 1);
    EXPECT_FALSE(state.CheckedLog.IsOpen());
    EXPECT_TRUE(Shown().empty());

    view.topLine.SetText("an earlier record");
    view.logList.Append("an earlier log");
    ExpectIoError([&] { NextNil(); }, platform::kNotOpenForInput, "I/O error 104");
    EXPECT_EQ(state.FileIndex, 1);
    EXPECT_EQ(TopLine(), "an earlier record");
    EXPECT_EQ(LogList(), (std::vector<std::string>{"an earlier log"}));

    ExpectIoError([&] { Start(); }, platform::kFileNotFound, "File not found");
    EXPECT_EQ(state.FileIndex, 1);
    EXPECT_FALSE(state.CheckedLog.IsOpen());
}

// A folder entry that is a folder cannot be opened as a log either.
TEST_F(FolderWalk, ListedFolderCannotBeOpenedAsALog)
{
    folder.MakeFolder("sub.log");
    ShowFolder();
    view.fileList.names = {"sub.log"};
    ExpectIoError([&] { Start(); }, platform::kAccessDenied, "File access denied");
    EXPECT_EQ(state.FileIndex, 0);
    EXPECT_FALSE(state.CheckedLog.IsOpen());
}

// Start while a run is in progress closes the open log and begins again at
// the first entry. The top line keeps the record shown before, so the
// search runs on across a first log that holds no record.
TEST_F(FolderWalk, StartAgainWhileScanningBeginsAtTheFirstEntry)
{
    const std::string first = Qso("05", "0702", "B", "A", "NIL_");
    const std::string second = Qso("05", "0703", "B", "A", "NIL_");
    folder.Write("a.log", Header("A") + "END-OF-LOG:\r\n");
    folder.Write("b.log", Header("B") + first + "\r\n" + second + "\r\nEND-OF-LOG:\r\n");
    ShowFolder();

    // No record shown yet: the first Start stops after opening b.log.
    Start();
    EXPECT_TRUE(view.topLine.IsEmpty());
    EXPECT_EQ(state.CheckedLog.Path(), folder / "b.log");
    EXPECT_EQ(state.FileIndex, 2);

    NextNil();
    EXPECT_EQ(TopLine(), first);
    NextNil();
    EXPECT_EQ(TopLine(), second);

    // The old record stays in the top line, so this Start reads through
    // a.log into b.log and stops at its first record again.
    Start();
    EXPECT_EQ(TopLine(), first);
    EXPECT_EQ(state.FileIndex, 2);
    EXPECT_EQ(view.progress.Position(), 1);
    EXPECT_TRUE(Shown().empty());

    NextNil();
    EXPECT_EQ(TopLine(), second);
    NextNil();
    EXPECT_EQ(Shown(), (std::vector<ShownMessage>{kAllFilesCheckedBox}));
}

// The log open when Start is pressed is closed: nothing holds it any more,
// so it can be written again.
TEST_F(FolderWalk, StartAgainClosesTheLogItWasScanning)
{
    folder.Write("a.log", Qso("05", "0702", "A", "C", "NIL_") + "\r\n");
    folder.Write("b.log", Qso("05", "0702", "B", "C", "NIL_") + "\r\n");
    folder.Write("c.log", "x\r\n");
    ShowFolder();
    Start();
    NextNil();
    ASSERT_EQ(state.CheckedLog.Path(), folder / "b.log");
    const platform::FileStamp b = platform::StampOf(folder / "b.log");
    ASSERT_TRUE(platform::IsHeldForReading(b.device, b.inode));

    Start();
    EXPECT_EQ(state.CheckedLog.Path(), folder / "a.log");
    EXPECT_FALSE(platform::IsHeldForReading(b.device, b.inode));
    EXPECT_NO_THROW(platform::RewriteTextFile(folder / "b.log", {"rewritten"}));
}

// A single log without a record, before any record was shown: its end leads
// to the report, which comes once.
TEST_F(FolderWalk, SingleLogWithoutRecordsIsReportedOnce)
{
    folder.Write("q1aa.log", Header("Q1AA") + "END-OF-LOG:\r\n");
    ShowFolder();
    Start();
    EXPECT_EQ(Shown(), (std::vector<ShownMessage>{kAllFilesCheckedBox}));
    EXPECT_FALSE(state.CheckedLog.IsOpen());
    EXPECT_EQ(state.FileIndex, 0);
    NextNil();
    EXPECT_EQ(Shown().size(), 2u);
}

// An empty path text stops Start and Next NIL_ with the error dialog and
// changes nothing.
TEST_F(FolderWalk, EmptyPathTextStopsStartAndNextNil)
{
    folder.Write("a.log", Qso("05", "0702", "A", "B", "NIL_") + "\r\n");
    ShowFolder();
    view.pathText.SetText("");
    view.progress.SetRange(0, 42);
    state.FileIndex = 5;

    Start();
    NextNil();
    EXPECT_EQ(Shown(), (std::vector<ShownMessage>{{"error", "No source directory set!", "Error"},
                                                  {"error", "No source directory set!", "Error"}}));
    EXPECT_EQ(state.FileIndex, 5);
    EXPECT_EQ(view.progress.Maximum(), 42);
    EXPECT_FALSE(state.CheckedLog.IsOpen());
    EXPECT_TRUE(view.topLine.IsEmpty());
}

// The file list is read from the folder window each time: a folder changed
// there after Start is what the walk sees next.
TEST_F(FolderWalk, FollowsAFolderChangedInTheFolderWindow)
{
    testing_support::TempFolder other;
    folder.Write("a.log", Header("A") + "END-OF-LOG:\r\n");
    folder.Write("b.log", Header("B") + "END-OF-LOG:\r\n");
    other.Write("x.log", Header("X") + "END-OF-LOG:\r\n");
    other.Write("y.log", Header("Y") + "END-OF-LOG:\r\n");
    other.Write("z.log", Header("Z") + "END-OF-LOG:\r\n");
    ShowFolder();
    Start(); // a.log read, b.log opened
    ASSERT_EQ(state.CheckedLog.Path(), folder / "b.log");

    view.ShowFolder(other.path());
    NextNil(); // b.log read to its end; the next entry is taken from the new list
    EXPECT_EQ(state.SourceDir, other.path());
    EXPECT_EQ(state.CheckedLog.Path(), other / "z.log");
    EXPECT_EQ(state.FileIndex, 3);
}

} // namespace
