// Change: re-marking a QSO of the shown log and correcting the missed list,
// with every file checked on disk.

#include "review_fixture.h"
#include "support/systems.h"

#include "platform/safe_rewrite.h"
#include "review/log_line.h"

#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace review_testing;
using testing_support::ListFolder;
using testing_support::PathExists;

// The worked example's line, and the others of the correspondent's log.
const std::string kExample = "QSO:  3510 CW 2007-08-05 0705 Q2BB 599 010 Q1AB 599 001 ###  ????";
const std::string kExampleDone = "QSO:  3510 CW 2007-08-05 0705 Q2BB 599 010 Q1AB 599 001 ###  CALL";

// The scanned log q1aa.cbr holds one record of Q1AA with `corr`; the
// correspondent's log holds `lines` (its third line is selected for that
// record); the missed list of Q1AB holds Q2BB.
class Remark : public ReviewRun {
protected:
    void TearDown() override { platform::fault::ClearRewriteFault(); }

    void Prepare(const std::string& corr = "Q2BB", std::optional<std::vector<std::string>> lines = std::nullopt,
                 bool missedFolder = true)
    {
        LetGoOfTheScan();
        corrName = review::CallToFileName(review::LowerCase(corr)) + ".log";
        record = Qso("05", "0702", "Q1AA", corr, "NIL_");
        folder.Write("q1aa.cbr", CrLf({"START-OF-LOG: 3.0", "CALLSIGN: Q1AA", record, "END-OF-LOG:"}));
        corrLines = lines ? *lines
                          : std::vector<std::string>{"START-OF-LOG: 3.0", "CALLSIGN: " + corr,
                                                     Qso("05", "0705", corr, "Q1AB", "????", "010", "001"),
                                                     Qso("05", "0710", corr, "Q5EE", "_OK_", "011", "002"),
                                                     "END-OF-LOG:"};
        corrBytes = CrLf(corrLines);
        folder.Write(corrName, corrBytes);
        if (missedFolder) {
            folder.Write("missed/q1ab.err", "Q2BB\r\n");
            folder.Write("missed/q5ee.err", "Q3CC\r\nQ2BB\r\n");
            folder.Write("missed/q1aa.err", "Q2BB\r\n"); // the record's own station: never touched
        }
        ShowFolder();
        Start();
        ASSERT_EQ(TopLine(), record);
        ASSERT_EQ(LogList(), corrLines);
        ASSERT_EQ(Selected(), 2);
    }

    // Closes the log being scanned before the test writes it anew: Windows
    // lets nobody write a file while it is read.
    void LetGoOfTheScan()
    {
        if (state.CheckedLog.IsOpen())
            state.CheckedLog.Close();
    }

    std::string Missed(const std::string& call) const { return Bytes("missed/" + call + ".err"); }
    bool MissedExists(const std::string& call) const { return PathExists(folder / ("missed/" + call + ".err")); }

    // No temporary file of the rewrite is left anywhere in the folder.
    void ExpectNoTemporaryFiles() const
    {
        for (const std::string& sub : {folder.path(), folder / "missed"})
            for (const std::string& name : ListFolder(sub))
                EXPECT_NE(name.rfind(std::string(platform::kTemporaryPrefix), 0), 0u) << sub << "/" << name;
    }

    // The run's state is as the search left it.
    void ExpectSearchStateKept() const
    {
        EXPECT_EQ(TopLine(), record);
        EXPECT_EQ(state.CurrentLine, record);
        EXPECT_TRUE(state.CheckedLog.IsOpen());
        EXPECT_EQ(state.CheckedLog.Path(), folder / "q1aa.cbr");
        EXPECT_EQ(state.FileIndex, 1);
    }

    std::string record;
    std::string corrName;
    std::vector<std::string> corrLines;
    std::string corrBytes;
};

// The worked example: the line gets "CALL", the log is rewritten with it,
// and Q1AB's missed list, whose only entry was Q2BB, is deleted. The list is
// repainted before any file is touched.
TEST_F(Remark, WorkedExampleOnDisk)
{
    Prepare();
    ASSERT_EQ(LogList()[2], kExample);
    std::string logAtRepaint;
    bool missedAtRepaint = false;
    std::string listAtRepaint;
    view.window.onRepaint = [&] {
        logAtRepaint = Bytes("q2bb.log");
        missedAtRepaint = MissedExists("q1ab");
        listAtRepaint = LogList()[2];
    };

    Change();
    std::vector<std::string> expected = corrLines;
    expected[2] = kExampleDone;
    EXPECT_EQ(LogList(), expected);
    EXPECT_EQ(Selected(), 2);
    EXPECT_EQ(view.window.repaints, 1);
    EXPECT_EQ(listAtRepaint, kExampleDone);
    EXPECT_EQ(logAtRepaint, corrBytes);
    EXPECT_TRUE(missedAtRepaint);

    EXPECT_EQ(Bytes("q2bb.log"), CrLf(expected));
    EXPECT_FALSE(MissedExists("q1ab"));
    EXPECT_TRUE(PathExists(folder / "missed"));
    EXPECT_EQ(Missed("q1aa"), "Q2BB\r\n");
    EXPECT_EQ(Missed("q5ee"), "Q3CC\r\nQ2BB\r\n");
    EXPECT_EQ(Bytes("q1aa.cbr"), CrLf({"START-OF-LOG: 3.0", "CALLSIGN: Q1AA", record, "END-OF-LOG:"}));
    EXPECT_TRUE(Shown().empty());
    ExpectSearchStateKept();
    EXPECT_EQ(state.CorrCall, "q2bb");
    EXPECT_EQ(state.CorrLog, folder / "q2bb.log");
    ExpectNoTemporaryFiles();

    // Change again on another line of the same log: both changes are kept,
    // and that line's worked call's list loses Q2BB.
    view.logList.SetSelectedIndex(3);
    view.codeChoice.SetSelectedIndex(3); // DUPE
    Change();
    expected[3] = Qso("05", "0710", "Q2BB", "Q5EE", "DUPE", "011", "002");
    EXPECT_EQ(LogList(), expected);
    EXPECT_EQ(Selected(), 3);
    EXPECT_EQ(Bytes("q2bb.log"), CrLf(expected));
    EXPECT_EQ(Missed("q5ee"), "Q3CC\r\n");

    // And Next NIL_ goes on where the search stopped.
    NextNil();
    EXPECT_EQ(Shown(), (std::vector<ShownMessage>{kAllFilesCheckedBox}));
}

// --- The new line ------------------------------------------------------------------

struct LineCase {
    const char* label;
    std::string old;
    int code; // index in the review-code choice, -1 for none
    std::string changed;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.label; }

class NewLine : public Remark, public testing::WithParamInterface<LineCase> {};

const std::string kQsoPart = "QSO:  3510 CW 2007-08-05 0705 Q2BB 599 010 Q1AB 599 001";

TEST_P(NewLine, KeepsTheQsoPartAndWritesTheMarkerWithTwoBlanksAndTheCode)
{
    const LineCase& c = GetParam();
    Prepare("Q2BB", std::vector<std::string>{"START-OF-LOG: 3.0", "CALLSIGN: Q2BB", c.old, "END-OF-LOG:"});
    view.codeChoice.SetSelectedIndex(c.code);
    Change();
    const std::vector<std::string> expected{"START-OF-LOG: 3.0", "CALLSIGN: Q2BB", c.changed, "END-OF-LOG:"};
    EXPECT_EQ(LogList(), expected);
    EXPECT_EQ(Bytes("q2bb.log"), CrLf(expected));
    EXPECT_FALSE(MissedExists("q1ab"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, NewLine,
    testing::Values(LineCase{"worked example", kExample, 2, kExampleDone},
                    LineCase{"one blank after the marker", kQsoPart + " ### ????", 2, kQsoPart + " ###  CALL"},
                    LineCase{"three blanks after the marker", kQsoPart + " ###   ????", 8, kQsoPart + " ###  TIME"},
                    LineCase{"text after the old code dropped", kQsoPart + " ###  ???? see Q1AA log ###", 1,
                             kQsoPart + " ###  _OK_"},
                    LineCase{"no code selected", kExample, -1, kQsoPart + " ###  "},
                    LineCase{"blanks before the marker kept", kQsoPart + "    ###  ????", 0, kQsoPart + "    ###  ????"},
                    LineCase{"marker right after the exchange", kQsoPart + "### ????", 4, kQsoPart + "###  ERR_"},
                    LineCase{"first marker counts", kQsoPart + " ###  ???? ### NIL_", 5, kQsoPart + " ###  NIL_"},
                    LineCase{"four number signs", kQsoPart + " #### ????", 2, kQsoPart + " ####  CALL"},
                    LineCase{"raw bytes of the QSO part kept",
                             std::string("QSO:  3510 CW 2007-08-05 0705 Q2BB 599 010 Q1AB 599 0\xE6\xFF\t\x01 ###  ????"),
                             7, std::string("QSO:  3510 CW 2007-08-05 0705 Q2BB 599 010 Q1AB 599 0\xE6\xFF\t\x01 ###  RPRT")}),
    LabelName());

// The same code chosen again: the file then differs only in its line ends
// (every line ends in CR LF); what stands from a Ctrl-Z on is kept.
TEST_F(Remark, SameCodeAgainChangesOnlyLineEnds)
{
    Prepare();
    const std::string done = Qso("05", "0705", "Q2BB", "Q1AB", "CALL", "010", "001");
    const std::string original = std::string("START-OF-LOG: 3.0\rCALLSIGN: Q2BB\n  \r") + done + "\r\n" +
                                 "END-OF-LOG: \t\x80\xFF" + "\x1A" + "QSO: junk after Ctrl-Z\r\n";
    folder.Write("q2bb.log", original);
    Start();
    ASSERT_EQ(LogList(), (std::vector<std::string>{"START-OF-LOG: 3.0", "CALLSIGN: Q2BB\n  ", done,
                                                    "END-OF-LOG: \t\x80\xFF"}));
    view.logList.SetSelectedIndex(2);
    Change();
    EXPECT_EQ(Bytes("q2bb.log"), std::string("START-OF-LOG: 3.0\r\nCALLSIGN: Q2BB\n  \r\n") + done + "\r\n" +
                                     "END-OF-LOG: \t\x80\xFF\r\n" + "\x1A" + "QSO: junk after Ctrl-Z\r\n");
    EXPECT_FALSE(MissedExists("q1ab"));
}

// --- The missed list ---------------------------------------------------------------

struct MissedCase {
    const char* label;
    std::string corr;                 // the correspondent as the record names it
    std::string list;                 // Q1AB's missed list
    std::optional<std::string> after; // what it holds then; none when deleted
};

void PrintTo(const MissedCase& c, std::ostream* os) { *os << c.label; }

class MissedList : public Remark, public testing::WithParamInterface<MissedCase> {};

TEST_P(MissedList, LosesEveryEntryOfTheCorrespondentAndKeepsTheRestUpperCased)
{
    const MissedCase& c = GetParam();
    Prepare(c.corr);
    folder.Write("missed/q1ab.err", c.list);
    Change();
    if (c.after) {
        ASSERT_TRUE(MissedExists("q1ab"));
        EXPECT_EQ(Missed("q1ab"), *c.after);
    } else {
        EXPECT_FALSE(MissedExists("q1ab"));
    }
    EXPECT_EQ(Missed("q1aa"), "Q2BB\r\n");
    EXPECT_FALSE(PathExists(folder / "missed/q2bb_p.err"));
    ExpectNoTemporaryFiles();
}

INSTANTIATE_TEST_SUITE_P(
    Table, MissedList,
    testing::Values(
        MissedCase{"only entry", "Q2BB", "Q2BB\r\n", std::nullopt},
        MissedCase{"every equal entry in any case", "Q2BB", "q2bb\r\nQ3CC\r\nQ2BB\r\nQ2bb", "Q3CC\r\n"},
        MissedCase{"whole entries only", "Q2BB", "Q2BB \r\n Q2BB\r\nQ2BBX\r\nQ2BB Q3CC\r\nXQ2BB\r\nQ2B\r\n",
                   "Q2BB \r\n Q2BB\r\nQ2BBX\r\nQ2BB Q3CC\r\nXQ2BB\r\nQ2B\r\n"},
        MissedCase{"upper-cased when nothing is removed", "Q2BB", "q3cc\r\nq4\xE6\xB9" "dd/p", "Q3CC\r\nQ4\xE6\xB9" "DD/P\r\n"},
        MissedCase{"zero-byte list", "Q2BB", "", "\r\n"},
        MissedCase{"list ending with an empty line", "Q2BB", "Q2BB\r\n\r\n", "\r\n"},
        MissedCase{"LF-only list is one entry", "Q2BB", "q2bb\nq3cc\n", "Q2BB\nQ3CC\n\r\n"},
        MissedCase{"nothing read after Ctrl-Z", "Q2BB", "Q3CC\r\nQ2BB\r\n\x1AQ4DD\r\n", "Q3CC\r\n"},
        MissedCase{"file-name form compared", "Q2BB/P", "Q2BB/P\r\nq2bb_p\r\nQ2BB\r\nQ2BB_P\r\n", "Q2BB/P\r\nQ2BB\r\n"},
        MissedCase{"file-name form only entry", "Q2BB/P", "q2bb_p\r\n", std::nullopt}),
    LabelName());

// Once the last entry is gone with its file, a second Change on the same
// call rewrites the log and then fails with "File not found".
TEST_F(Remark, SecondChangeAfterTheListWasDeletedFailsAfterRewritingTheLog)
{
    Prepare();
    Change();
    ASSERT_FALSE(MissedExists("q1ab"));

    view.codeChoice.SetSelectedIndex(3);
    ExpectIoError([&] { Change(); }, platform::kFileNotFound, "File not found");
    std::vector<std::string> expected = corrLines;
    expected[2] = Qso("05", "0705", "Q2BB", "Q1AB", "DUPE", "010", "001");
    EXPECT_EQ(LogList(), expected);
    EXPECT_EQ(Bytes("q2bb.log"), CrLf(expected));
    EXPECT_FALSE(MissedExists("q1ab"));
    ExpectSearchStateKept();
}

// --- Failures, with the state afterwards on disk -----------------------------------

TEST_F(Remark, NoSelectionChangesNothing)
{
    Prepare();
    view.logList.SetSelectedIndex(-1);
    try {
        Change();
        ADD_FAILURE() << "expected the list-index error";
    } catch (const platform::ListIndexError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (-1)");
        EXPECT_EQ(e.index(), -1);
    }
    EXPECT_EQ(LogList(), corrLines);
    EXPECT_EQ(Selected(), -1);
    EXPECT_EQ(view.window.repaints, 0);
    EXPECT_EQ(Bytes("q2bb.log"), corrBytes);
    EXPECT_EQ(Missed("q1ab"), "Q2BB\r\n");
    ExpectSearchStateKept();
}

// A line with no review marker (a header, a QSO never annotated) is not
// re-marked: the error dialog says so and nothing changes.
TEST_F(Remark, LineWithoutMarkerChangesNothing)
{
    Prepare("Q2BB", std::vector<std::string>{"START-OF-LOG: 3.0", "CALLSIGN: Q2BB",
                                             Qso("05", "0705", "Q2BB", "Q1AB", "????", "010", "001"),
                                             "QSO:  3510 CW 2007-08-05 0706 Q2BB 599 011 Q1AB 599 002 ##  ????",
                                             "QSO:  3510 CW 2007-08-05 0707 Q2BB 599 012 Q1AB 599 003 ###", "END-OF-LOG:"});
    for (int line : {1, 3, 4, 5}) {
        view.logList.SetSelectedIndex(line);
        Change();
        EXPECT_EQ(LogList(), corrLines) << line;
        EXPECT_EQ(Selected(), line);
    }
    EXPECT_EQ(Shown(), std::vector<ShownMessage>(4, ShownMessage{"error", std::string(review::kNoReviewMarker), "Error"}));
    EXPECT_EQ(view.window.repaints, 0);
    EXPECT_EQ(Bytes("q2bb.log"), corrBytes);
    EXPECT_EQ(Missed("q1ab"), "Q2BB\r\n");
}

// A read-only log (no write bit, which holds for root too): "File access
// denied"; the list, the log and the missed lists stay as they were.
TEST_F(Remark, ReadOnlyLogIsLeftAsItWas)
{
    Prepare();
    ASSERT_EQ(::chmod((folder / "q2bb.log").c_str(), 0444), 0);
    ExpectIoError([&] { Change(); }, platform::kAccessDenied, "File access denied");
    EXPECT_EQ(LogList(), corrLines);
    EXPECT_EQ(Selected(), 2);
    EXPECT_EQ(Bytes("q2bb.log"), corrBytes);
    struct stat st {};
    ASSERT_EQ(::stat((folder / "q2bb.log").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(Missed("q1ab"), "Q2BB\r\n");
    ExpectNoTemporaryFiles();
    ExpectSearchStateKept();
}

// A folder without `missed`: "Invalid filename" after the log was rewritten.
TEST_F(Remark, FolderWithoutMissedFailsAfterTheLogWasRewritten)
{
    Prepare("Q2BB", std::nullopt, false);
    ExpectIoError([&] { Change(); }, platform::kInvalidFilename, "Invalid filename");
    std::vector<std::string> expected = corrLines;
    expected[2] = kExampleDone;
    EXPECT_EQ(Bytes("q2bb.log"), CrLf(expected));
    EXPECT_FALSE(PathExists(folder / "missed"));
    ExpectSearchStateKept();
}

// A read-only missed list, to be rewritten or deleted, stays as it was; the
// log has been rewritten before.
TEST_F(Remark, ReadOnlyMissedListIsLeftAsItWas)
{
    for (const std::string list : {"Q2BB\r\n", "Q3CC\r\nq2bb\r\n"}) {
        SCOPED_TRACE(list);
        Prepare();
        folder.Write("missed/q1ab.err", list);
        ASSERT_EQ(::chmod((folder / "missed/q1ab.err").c_str(), 0444), 0);
        ExpectIoError([&] { Change(); }, platform::kAccessDenied, "File access denied");
        std::vector<std::string> expected = corrLines;
        expected[2] = kExampleDone;
        EXPECT_EQ(Bytes("q2bb.log"), CrLf(expected));
        EXPECT_EQ(Missed("q1ab"), list);
        ExpectNoTemporaryFiles();
        ASSERT_EQ(::chmod((folder / "missed/q1ab.err").c_str(), 0644), 0);
    }
}

// A write that fails during the log's rewrite (full disk, failed flush or
// rename) leaves the old log byte for byte and no temporary file.
struct FaultCase {
    const char* label;
    platform::fault::RewriteFault fault;
    int code;
    const char* text;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.label; }

class FailedRewrite : public Remark, public testing::WithParamInterface<FaultCase> {};

TEST_P(FailedRewrite, LeavesTheOldLogAndNoTemporaryFile)
{
    Prepare();
    platform::fault::InjectRewriteFault(GetParam().fault);
    ExpectIoError([&] { Change(); }, GetParam().code, GetParam().text);
    platform::fault::ClearRewriteFault();

    EXPECT_EQ(LogList(), corrLines);
    EXPECT_EQ(Bytes("q2bb.log"), corrBytes);
    EXPECT_EQ(Missed("q1ab"), "Q2BB\r\n");
    ExpectNoTemporaryFiles();
    EXPECT_EQ(ListFolder(folder.path()), (std::vector<std::string>{"missed", "q1aa.cbr", "q2bb.log"}));
    ExpectSearchStateKept();

    // Nothing is left over that keeps the next Change from succeeding.
    Change();
    std::vector<std::string> expected = corrLines;
    expected[2] = kExampleDone;
    EXPECT_EQ(Bytes("q2bb.log"), CrLf(expected));
    EXPECT_FALSE(MissedExists("q1ab"));
}

using platform::fault::RewriteFault;
using platform::fault::Step;

using system_errors::kDiskFull;
using system_errors::kOtherDevice;
using system_errors::kQuota;
#if defined(_WIN32)
constexpr const char* kFaultTexts[] = {"I/O error 112", "I/O error 1295", "I/O error 17"};
#else
constexpr const char* kFaultTexts[] = {"I/O error 28", "I/O error 122", "I/O error 18"};
#endif

INSTANTIATE_TEST_SUITE_P(
    Table, FailedRewrite,
    testing::Values(FaultCase{"disk full at once", RewriteFault{Step::Write, 0, kDiskFull}, kDiskFull, kFaultTexts[0]},
                    FaultCase{"disk full midway", RewriteFault{Step::Write, 40, kDiskFull}, kDiskFull, kFaultTexts[0]},
                    FaultCase{"quota midway", RewriteFault{Step::Write, 90, kQuota}, kQuota, kFaultTexts[1]},
                    FaultCase{"flush fails", RewriteFault{Step::Flush, 0, kDiskFull}, kDiskFull, kFaultTexts[0]},
                    FaultCase{"rename fails", RewriteFault{Step::Rename, 0, kOtherDevice}, kOtherDevice,
                              kFaultTexts[2]}),
    LabelName());

// The shown log is the log being scanned (a record naming its own station):
// it is held open for reading, so Change fails with the sharing violation,
// and the list, the file and the scan position stay.
TEST_F(Remark, ShownLogBeingScannedFailsWithSharingViolation)
{
    const std::string own = Qso("05", "0701", "Q1AA", "Q1AA", "NIL_");
    const std::string next = Qso("05", "0702", "Q1AA", "Q2BB", "NIL_");
    const std::vector<std::string> scanned{"START-OF-LOG: 3.0", "CALLSIGN: Q1AA",
                                           Qso("05", "0705", "Q1AA", "Q1AB", "????"), own, next, "END-OF-LOG:"};
    folder.Write("q1aa.cbr", CrLf(scanned));
    folder.Write("q2bb.log", CrLf({"START-OF-LOG: 3.0", Qso("05", "0703", "Q2BB", "Q1AB", "????"), "END-OF-LOG:"}));
    folder.Write("missed/q1ab.err", "Q1AA\r\nQ2BB\r\n");
    ShowFolder();
    Start();
    ASSERT_EQ(TopLine(), own);
    ASSERT_EQ(state.CorrLog, folder / "q1aa.cbr");
    ASSERT_EQ(LogList(), scanned);

    view.logList.SetSelectedIndex(2);
    ExpectIoError([&] { Change(); }, platform::kSharingViolation, "I/O error 32");
    EXPECT_EQ(LogList(), scanned);
    EXPECT_EQ(view.window.repaints, 1);
    EXPECT_EQ(Bytes("q1aa.cbr"), CrLf(scanned));
    EXPECT_EQ(Missed("q1ab"), "Q1AA\r\nQ2BB\r\n");
    ExpectNoTemporaryFiles();

    // The scan goes on at the next record, and Change works on its log.
    NextNil();
    EXPECT_EQ(TopLine(), next);
    ASSERT_EQ(Selected(), 1);
    Change();
    EXPECT_EQ(Bytes("q2bb.log"),
              CrLf({"START-OF-LOG: 3.0", Qso("05", "0703", "Q2BB", "Q1AB", "CALL"), "END-OF-LOG:"}));
    EXPECT_EQ(Missed("q1ab"), "Q1AA\r\n");
    EXPECT_EQ(Bytes("q1aa.cbr"), CrLf(scanned));
}

// After a failed correspondent search the list still shows the previous
// station's log: Change writes it back to that log's file and takes that
// station's call off the missed list; the file of the failed record is
// never made.
TEST_F(Remark, AfterAFailedSearchWritesTheShownLogBackToItsOwnFile)
{
    Prepare();
    const std::string failed = Qso("05", "0703", "Q1AA", "Q3CC", "NIL_");
    LetGoOfTheScan();
    folder.Write("q1aa.cbr", CrLf({"START-OF-LOG: 3.0", "CALLSIGN: Q1AA", record, failed, "END-OF-LOG:"}));
    folder.Write("missed/q1ab.err", "Q3CC\r\nQ2BB\r\nq3cc\r\n");
    Start();
    ASSERT_EQ(Selected(), 2);
    ExpectIoError([&] { NextNil(); }, platform::kFileNotFound, "File not found");
    ASSERT_EQ(state.CorrCall, "q3cc");
    ASSERT_EQ(LogList(), corrLines);

    Change();
    std::vector<std::string> expected = corrLines;
    expected[2] = kExampleDone;
    EXPECT_EQ(Bytes("q2bb.log"), CrLf(expected));
    EXPECT_EQ(Missed("q1ab"), "Q3CC\r\nQ3CC\r\n");
    EXPECT_FALSE(PathExists(folder / "q3cc.log"));
    EXPECT_FALSE(PathExists(folder / "q3cc.cbr"));
    EXPECT_EQ(state.CorrCall, "q3cc");
    EXPECT_EQ(state.CorrLog, folder / "q3cc.log");
    EXPECT_EQ(TopLine(), failed);
}

} // namespace

namespace {

using namespace review_testing;
using testing_support::PathExists;

class RemarkAcrossFolders : public ReviewRun {};

// A failed search before any log was shown leaves nothing to change: no
// entry is selected, and no file is made for the record's correspondent.
TEST_F(RemarkAcrossFolders, ChangeWithNoLogShownYetChangesNothing)
{
    folder.Write("q1aa.cbr", Qso("05", "0702", "Q1AA", "Q3CC", "NIL_") + "\r\n");
    folder.Write("missed/q1ab.err", "Q3CC\r\n");
    ShowFolder();
    ExpectIoError([&] { Start(); }, platform::kFileNotFound, "File not found");
    try {
        Change();
        ADD_FAILURE() << "expected the list-index error";
    } catch (const platform::ListIndexError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (-1)");
    }
    EXPECT_EQ(testing_support::ListFolder(folder.path()), (std::vector<std::string>{"missed", "q1aa.cbr"}));
    EXPECT_EQ(Bytes("missed/q1ab.err"), "Q3CC\r\n");
}

// Start in another folder keeps the log list of the folder before until a
// correspondent log has been read. When the first record's log is missing
// there, Change still belongs to the shown log: its file and the missed
// list beside it are corrected, and nothing of the new folder is touched.
TEST_F(RemarkAcrossFolders, ChangeCorrectsTheMissedListBesideTheShownLog)
{
    const std::string line = Qso("05", "0705", "Q2BB", "Q1AB", "????", "010", "001");
    folder.Write("q1aa.cbr", Qso("05", "0702", "Q1AA", "Q2BB", "NIL_") + "\r\n");
    folder.Write("q2bb.log", CrLf({"START-OF-LOG: 3.0", line, "END-OF-LOG:"}));
    folder.Write("missed/q1ab.err", "Q2BB\r\nQ3CC\r\n");
    testing_support::TempFolder other;
    other.Write("q1aa.cbr", Qso("05", "0702", "Q1AA", "Q3CC", "NIL_") + "\r\n");
    other.Write("missed/q1ab.err", "Q2BB\r\nQ3CC\r\n");

    ShowFolder();
    Start();
    ASSERT_EQ(Selected(), 1);
    view.ShowFolder(other.path());
    ExpectIoError([&] { Start(); }, platform::kFileNotFound, "File not found");
    ASSERT_EQ(state.SourceDir, other.path());
    ASSERT_EQ(LogList()[1], line);

    Change();
    EXPECT_EQ(Bytes("q2bb.log"),
              CrLf({"START-OF-LOG: 3.0", Qso("05", "0705", "Q2BB", "Q1AB", "CALL", "010", "001"), "END-OF-LOG:"}));
    EXPECT_EQ(Bytes("missed/q1ab.err"), "Q3CC\r\n");
    EXPECT_EQ(ReadBytes(other / "missed/q1ab.err"), "Q2BB\r\nQ3CC\r\n");
    EXPECT_FALSE(PathExists(other / "q3cc.log"));
    EXPECT_FALSE(PathExists(other / "q2bb.log"));
}

// --- What the record says --------------------------------------------------------

// Notes both events, and what the log file held when Change began.
struct EventLog : review::ChangeObserver {
    explicit EventLog(std::string path) : logPath(std::move(path)) {}
    void ChangeBegun(const review::ChangeRecord& record) override
    {
        events.push_back("begun");
        begun = record;
        logAtBegun = ReadBytes(logPath);
    }
    void ChangeEnded(const review::ChangeRecord& record) override
    {
        events.push_back("ended");
        ended = record;
    }
    std::string logPath;
    std::vector<std::string> events;
    review::ChangeRecord begun, ended;
    std::string logAtBegun;
};

struct RecordCase {
    const char* label;
    void (*prepare)(const testing_support::TempFolder&); // after the search, before Change
    int line;                                            // the log-list entry changed
    review::MissedListOutcome missed;
    review::ChangeStep failedStep;
    const char* error;
    bool logRewritten;
};

void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.label; }

class ChangeRecordOf : public Remark, public testing::WithParamInterface<RecordCase> {};

TEST_P(ChangeRecordOf, SaysWhatTheChangeDid)
{
    const RecordCase& c = GetParam();
    Prepare();
    c.prepare(folder);
    view.logList.SetSelectedIndex(c.line);
    const std::string oldLine = LogList()[size_t(c.line)];
    EventLog observer(folder / "q2bb.log");
    review::ChangeRecord record;
    std::string error;
    try {
        review::ChangeDescription(state, view.view, record, &observer);
    } catch (const std::exception& e) {
        error = e.what();
    }
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(observer.events, (std::vector<std::string>{"begun", "ended"}));
    EXPECT_EQ(observer.logAtBegun, corrBytes) << "begun comes before the log is written";
    EXPECT_FALSE(observer.begun.logRewritten);
    EXPECT_EQ(observer.begun.missed, review::MissedListOutcome::NotReached);

    const std::string worked = c.line == 2 ? "q1ab" : "q5ee";
    EXPECT_EQ(record.index, c.line);
    EXPECT_EQ(record.oldLine, oldLine);
    // The list shows the new line once the log holds it, else the old one.
    EXPECT_EQ(LogList()[size_t(c.line)], c.logRewritten ? record.newLine : oldLine);
    EXPECT_EQ(record.logPath, folder / "q2bb.log");
    EXPECT_EQ(record.missedPath, folder / ("missed/" + worked + ".err"));
    EXPECT_EQ(record.logRewritten, c.logRewritten);
    EXPECT_EQ(Bytes("q2bb.log") == corrBytes, !c.logRewritten);
    EXPECT_EQ(record.missed, c.missed);
    EXPECT_EQ(record.failedStep, c.failedStep);
    EXPECT_EQ(record.error, c.error);
    EXPECT_EQ(observer.ended.missed, record.missed);
    EXPECT_EQ(observer.ended.error, record.error);
}

using review::ChangeStep;
using review::MissedListOutcome;

INSTANTIATE_TEST_SUITE_P(
    Table, ChangeRecordOf,
    testing::Values(
        RecordCase{"last_entry_erased", [](const testing_support::TempFolder&) {}, 2, MissedListOutcome::Erased,
                   ChangeStep::None, "", true},
        RecordCase{"entry_removed", [](const testing_support::TempFolder&) {}, 3,
                   MissedListOutcome::EntryRemoved, ChangeStep::None, "", true},
        RecordCase{"no_entry_equal",
                   [](const testing_support::TempFolder& f) { f.Write("missed/q1ab.err", "Q3CC\r\n"); }, 2,
                   MissedListOutcome::NoEntry, ChangeStep::None, "", true},
        RecordCase{"list_not_found",
                   [](const testing_support::TempFolder& f) { ::unlink((f / "missed/q1ab.err").c_str()); }, 2,
                   MissedListOutcome::NotFound, ChangeStep::ReadMissedList, "File not found", true},
        RecordCase{"list_read_only",
                   [](const testing_support::TempFolder& f) { ::chmod((f / "missed/q5ee.err").c_str(), 0444); }, 3,
                   MissedListOutcome::Failed, ChangeStep::WriteMissedList, "File access denied", true},
        RecordCase{"log_read_only",
                   [](const testing_support::TempFolder& f) { ::chmod((f / "q2bb.log").c_str(), 0444); }, 2,
                   MissedListOutcome::NotReached, ChangeStep::WriteLog, "File access denied", false}),
    LabelName());

TEST_F(Remark, RefusedChangeTellsNoObserver)
{
    Prepare();
    EventLog observer(folder / "q2bb.log");
    review::ChangeRecord record;
    view.logList.SetSelectedIndex(1); // no review marker
    review::ChangeDescription(state, view.view, record, &observer);
    view.logList.SetSelectedIndex(-1);
    EXPECT_THROW(review::ChangeDescription(state, view.view, record, &observer), platform::ListIndexError);
    EXPECT_TRUE(observer.events.empty());
    EXPECT_EQ(Bytes("q2bb.log"), corrBytes);
}

// --- A failed Change, then another ---------------------------------------------

// A Change that fails before the log is replaced leaves the list as it was
// shown; the next Change, of another row, writes only that row. `spoil`
// makes the first Change fail, `mend` takes the cause away again.
struct FailThenChangeCase {
    const char* label;
    void (*spoil)(const testing_support::TempFolder&);
    void (*mend)(const testing_support::TempFolder&);
    const char* error; // the I/O error raised; empty: an error dialog, nothing raised
    const char* dialog;
};

void PrintTo(const FailThenChangeCase& c, std::ostream* os) { *os << c.label; }

class FailThenChange : public Remark, public testing::WithParamInterface<FailThenChangeCase> {};

// Another program's Q1AB row, in place of the shown one.
const std::string kOutsideLine = "QSO:  3510 CW 2007-08-05 0705 Q2BB 599 010 Q1AB 599 001 ###  TIME";

TEST_P(FailThenChange, LeavesTheListAsOnDiskAndTheNextChangeWritesOnlyItsRow)
{
    const FailThenChangeCase& c = GetParam();
    Prepare();
    // What another program may write, as the refusal reads it again.
    std::vector<std::string> disk = corrLines;
    c.spoil(folder);
    if (c.dialog[0] != '\0')
        disk[2] = kOutsideLine;
    const std::string diskBytes = CrLf(disk);
    std::string error;
    try {
        Change(); // row 2, Q1AB
    } catch (const platform::IoError& e) {
        error = e.what();
    }
    EXPECT_EQ(error, c.error);
    c.mend(folder);
    EXPECT_EQ(LogList(), disk);
    EXPECT_EQ(Selected(), 2);
    EXPECT_EQ(Bytes(corrName), diskBytes);
    EXPECT_EQ(Missed("q1ab"), "Q2BB\r\n");
    if (c.dialog[0] != '\0') {
        EXPECT_EQ(Shown(), (std::vector<ShownMessage>{{"error", review::FillIn(c.dialog, "%s", corrName), "Error"}}));
    } else {
        EXPECT_TRUE(Shown().empty());
    }

    view.logList.SetSelectedIndex(3); // Q5EE
    Change();
    disk[3] = Qso("05", "0710", "Q2BB", "Q5EE", "CALL", "011", "002");
    EXPECT_EQ(Bytes(corrName), CrLf(disk));
    EXPECT_EQ(LogList(), disk);
    EXPECT_EQ(Missed("q1ab"), "Q2BB\r\n"); // the failed Change's missed list never touched
    EXPECT_EQ(Missed("q5ee"), "Q3CC\r\n");
    ExpectNoTemporaryFiles();
}

void Rename(const std::string& from, const std::string& to)
{
    ASSERT_EQ(std::rename(from.c_str(), to.c_str()), 0) << from;
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailThenChange,
    testing::Values(
        FailThenChangeCase{
            "log read-only", [](const testing_support::TempFolder& f) { ::chmod((f / "q2bb.log").c_str(), 0444); },
            [](const testing_support::TempFolder& f) { ::chmod((f / "q2bb.log").c_str(), 0644); },
            "File access denied", ""},
        FailThenChangeCase{"disk full",
                           [](const testing_support::TempFolder&) {
                               platform::fault::InjectRewriteFault({platform::fault::Step::Write, 30,
                                                                    system_errors::kDiskFull});
                           },
                           [](const testing_support::TempFolder&) { platform::fault::ClearRewriteFault(); },
                           kFaultTexts[0], ""},
        FailThenChangeCase{"I/O error at the rename",
                           [](const testing_support::TempFolder&) {
                               platform::fault::InjectRewriteFault({platform::fault::Step::Rename, 0,
                                                                    system_errors::kOtherDevice});
                           },
                           [](const testing_support::TempFolder&) { platform::fault::ClearRewriteFault(); },
                           kFaultTexts[2], ""},
        FailThenChangeCase{"folder moved away and back",
                           [](const testing_support::TempFolder& f) { Rename(f.path(), f.path() + ".away"); },
                           [](const testing_support::TempFolder& f) { Rename(f.path() + ".away", f.path()); },
                           "Invalid filename", ""},
        FailThenChangeCase{"log changed by another program",
                           [](const testing_support::TempFolder& f) {
                               f.Write("q2bb.log", CrLf({"START-OF-LOG: 3.0", "CALLSIGN: Q2BB", kOutsideLine,
                                                         Qso("05", "0710", "Q2BB", "Q5EE", "_OK_", "011", "002"),
                                                         "END-OF-LOG:"}));
                           },
                           [](const testing_support::TempFolder&) {}, "", review::kShownLogChanged.data()}),
    LabelName());

} // namespace
