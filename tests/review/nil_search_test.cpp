// The search for NIL records, the correspondent log and its positioning,
// on real folders.

#include "review_fixture.h"
#include "support/systems.h"

#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/text_file.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <ctime>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

using namespace review_testing;
using testing_support::ShownMessage;

class NilSearch : public ReviewRun {};

// Records are found one per call, in file order, each call going on at the
// line after the previous record; the top line shows them upper-cased.
TEST_F(NilSearch, FindsSeveralRecordsOfALogOnePerCallInOrder)
{
    const std::string first = Qso("05", "0702", "Q1AA", "Q2BB", "nil_");
    const std::string second = Qso("05", "0710", "Q1AA", "Q3CC/P", "NIL_");
    const std::string third = Qso("06", "0001", "Q1AA", "q2bb", "NIL_ checked");
    folder.Write("q1aa.cbr", Header("Q1AA") + Qso("05", "0700", "Q1AA", "Q2BB", "_OK_") + "\r\n" + first +
                                 "\r\n" + Qso("05", "0705", "Q1AA", "Q4DD", "????") + "\r\n" + second + "\r\n" +
                                 third + "\r\nEND-OF-LOG:\r\n");
    folder.Write("q2bb.log", "Q2BB\r\n");
    folder.Write("q3cc_p.log", "Q3CC/P\r\n");
    ShowFolder();

    Start();
    EXPECT_EQ(TopLine(), Qso("05", "0702", "Q1AA", "Q2BB", "NIL_"));
    EXPECT_EQ(state.CurrentLine, TopLine());
    EXPECT_EQ(state.CorrCall, "q2bb");
    EXPECT_EQ(state.CorrLog, folder / "q2bb.log");
    EXPECT_EQ(LogList(), (std::vector<std::string>{"Q2BB"}));

    NextNil();
    EXPECT_EQ(TopLine(), second);
    EXPECT_EQ(state.CorrCall, "q3cc_p");
    EXPECT_EQ(state.CorrLog, folder / "q3cc_p.log");
    EXPECT_EQ(LogList(), (std::vector<std::string>{"Q3CC/P"}));

    NextNil();
    EXPECT_EQ(TopLine(), Qso("06", "0001", "Q1AA", "Q2BB", "NIL_ CHECKED"));
    EXPECT_EQ(state.CorrCall, "q2bb");
    EXPECT_EQ(state.FileIndex, 1);
    EXPECT_TRUE(Shown().empty());

    NextNil();
    EXPECT_EQ(Shown(), (std::vector<ShownMessage>{kAllFilesCheckedBox}));
}

// --- Positioning in the correspondent log ----------------------------------------

struct PositionCase {
    const char* label;
    std::string log;      // the correspondent log's bytes
    std::string selected; // the entry that is to be selected
};

void PrintTo(const PositionCase& c, std::ostream* os) { *os << c.label; }

class Positioning : public ReviewRun, public testing::WithParamInterface<PositionCase> {};

// The record is of day 05 at 0702; Q2BB's log is loaded whole, as read,
// and the entry the rules lead to is selected.
TEST_P(Positioning, SelectsTheEntryTheRulesLeadTo)
{
    const std::string record = Qso("05", "0702", "Q1AA", "Q2BB", "NIL_");
    folder.Write("q1aa.cbr", Header("Q1AA") + record + "\r\nEND-OF-LOG:\r\n");
    folder.Write("q2bb.log", GetParam().log);
    ShowFolder();

    Start();
    ASSERT_EQ(TopLine(), record);
    EXPECT_EQ(LogList(), platform::ReadAllLines(folder / "q2bb.log"));
    ASSERT_GE(Selected(), 0);
    EXPECT_EQ(LogList()[size_t(Selected())], GetParam().selected);
}

const std::string kStart = "START-OF-LOG: 3.0";
const std::string kEnd = "END-OF-LOG:";

INSTANTIATE_TEST_SUITE_P(
    Table, Positioning,
    testing::Values(
        // Only a strictly later time stops: the QSO at the record's own minute is passed over.
        PositionCase{"strict time",
                     CrLf({kStart, Qso("05", "0701", "Q2BB", "Q5EE", "????"), Qso("05", "0702", "Q2BB", "Q1AB", "????"),
                           Qso("05", "0703", "Q2BB", "Q6FF", "????"), Qso("05", "0704", "Q2BB", "Q7GG", "????"), kEnd}),
                     Qso("05", "0703", "Q2BB", "Q6FF", "????")},
        // Later QSOs of another day are passed over.
        PositionCase{"next day passed over",
                     CrLf({kStart, Qso("06", "0800", "Q2BB", "Q5EE", "????"), Qso("06", "0900", "Q2BB", "Q6FF", "????"),
                           Qso("05", "0800", "Q2BB", "Q7GG", "????"), Qso("05", "0900", "Q2BB", "Q8HH", "????"), kEnd}),
                     Qso("05", "0800", "Q2BB", "Q7GG", "????")},
        // No entry meets the test: the second-to-last line, here the last QSO.
        PositionCase{"second-to-last fallback",
                     CrLf({kStart, Qso("05", "0600", "Q2BB", "Q5EE", "????"), Qso("05", "0700", "Q2BB", "Q6FF", "????"),
                           kEnd}),
                     Qso("05", "0700", "Q2BB", "Q6FF", "????")},
        // A QSO of the next day is selected only as the second-to-last line.
        PositionCase{"next day only as the fallback",
                     CrLf({kStart, Qso("05", "0600", "Q2BB", "Q5EE", "????"), Qso("06", "0800", "Q2BB", "Q6FF", "????"),
                           kEnd}),
                     Qso("06", "0800", "Q2BB", "Q6FF", "????")},
        // The "QSO:" test is made on the entry after the compared one: a QSO
        // followed by a soapbox line is passed over, and a lower-case "qso:"
        // line is compared but does not count as a QSO after another.
        PositionCase{"next entry must be a QSO line",
                     CrLf({kStart, Qso("05", "0800", "Q2BB", "Q5EE", "????"), "SOAPBOX: hello",
                           "qso:  3510 CW 2007-08-05 0850 Q2BB 599 011 Q6FF 599 003 ###  ????",
                           Qso("05", "0900", "Q2BB", "Q7GG", "????"), kEnd}),
                     "qso:  3510 CW 2007-08-05 0850 Q2BB 599 011 Q6FF 599 003 ###  ????"},
        // Times compare byte by byte: '070' is a beginning of '0702' and so smaller.
        PositionCase{"byte-wise time comparison",
                     CrLf({kStart, Qso("05", "070", "Q2BB", "Q5EE", "????"), Qso("05", "0710", "Q2BB", "Q6FF", "????"),
                           Qso("05", "0711", "Q2BB", "Q7GG", "????"), kEnd}),
                     Qso("05", "0710", "Q2BB", "Q6FF", "????")},
        // An empty last line (two line breaks at the end) is an entry of its own.
        PositionCase{"empty last line counts",
                     CrLf({kStart, Qso("05", "0600", "Q2BB", "Q5EE", "????"), Qso("05", "0800", "Q2BB", "Q6FF", "????"),
                           kEnd, ""}),
                     kEnd},
        // Bytes read as they are; CR-only line ends split lines too.
        PositionCase{"CR-only line ends",
                     kStart + "\r" + Qso("05", "0703", "Q2BB", "Q5\xC6\xD1", "????") + "\r" +
                         Qso("05", "0704", "Q2BB", "Q6FF", "????") + "\r" + kEnd,
                     Qso("05", "0703", "Q2BB", "Q5\xC6\xD1", "????")},
        PositionCase{"two lines", CrLf({kStart, Qso("05", "0800", "Q2BB", "Q5EE", "????")}), kStart},
        // A log of a single line selects that line.
        PositionCase{"one line", Qso("05", "0800", "Q2BB", "Q5EE", "????"), Qso("05", "0800", "Q2BB", "Q5EE", "????")},
        PositionCase{"empty file", "", ""}),
    LabelName());

// --- Finding the correspondent's file ------------------------------------------

struct LookupCase {
    const char* label;
    std::string worked;                                    // the call in the record
    std::vector<std::pair<std::string, std::string>> files; // name, first line
    std::string opened;                                    // name of the file read
    std::string corrCall;
};

void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.label; }

class CorrespondentLookup : public ReviewRun, public testing::WithParamInterface<LookupCase> {};

TEST_P(CorrespondentLookup, ReadsTheFileTheNameRulesFind)
{
    const LookupCase& c = GetParam();
    for (const auto& [name, line] : c.files)
        for (const auto& [other, otherLine] : c.files)
            if (&name != &other && platform::EqualsIgnoringAsciiCase(name, other))
                SKIP_ON_WINDOWS(kNoCaseTwins);
    folder.Write("q1aa.cbr", Qso("05", "0702", "Q1AA", c.worked, "NIL_") + "\r\n");
    for (const auto& [name, line] : c.files)
        folder.Write(name, line + "\r\n");
    ShowFolder();
    view.fileList.names = {"q1aa.cbr"};

    Start();
    EXPECT_EQ(state.CorrCall, c.corrCall);
    EXPECT_EQ(state.CorrLog, folder / c.opened);
    EXPECT_EQ(state.ShownLog, state.CorrLog);
    EXPECT_EQ(state.ShownCall, c.corrCall);
    EXPECT_EQ(LogList(), (std::vector<std::string>{"from " + c.opened}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, CorrespondentLookup,
    testing::Values(
        LookupCase{"cbr preferred to log", "Q2BB", {{"q2bb.cbr", "from q2bb.cbr"}, {"q2bb.log", "from q2bb.log"}},
                   "q2bb.cbr", "q2bb"},
        LookupCase{"log when no cbr", "Q2BB", {{"q2bb.log", "from q2bb.log"}, {"q2bb.txt", "from q2bb.txt"}},
                   "q2bb.log", "q2bb"},
        LookupCase{"upper-case cbr", "Q2BB", {{"Q2BB.CBR", "from Q2BB.CBR"}}, "Q2BB.CBR", "q2bb"},
        LookupCase{"upper-case log", "Q2BB", {{"Q2BB.LOG", "from Q2BB.LOG"}}, "Q2BB.LOG", "q2bb"},
        LookupCase{"cbr in capitals preferred to log", "Q2BB",
                   {{"Q2BB.Cbr", "from Q2BB.Cbr"}, {"q2bb.log", "from q2bb.log"}}, "Q2BB.Cbr", "q2bb"},
        LookupCase{"exact name first", "Q2BB", {{"Q2BB.CBR", "from Q2BB.CBR"}, {"q2bb.cbr", "from q2bb.cbr"}},
                   "q2bb.cbr", "q2bb"},
        LookupCase{"slash in the call", "Q2BB/P", {{"q2bb_p.log", "from q2bb_p.log"}, {"q2bb.log", "from q2bb.log"}},
                   "q2bb_p.log", "q2bb_p"},
        LookupCase{"backslash in the call", "SP\\Q2BB/P", {{"SP_Q2BB_P.CBR", "from SP_Q2BB_P.CBR"}},
                   "SP_Q2BB_P.CBR", "sp_q2bb_p"}),
    LabelName());

// A correspondent log that is not there: "File not found" once the record is
// in the top line and CorrCall and CorrLog name it, while the log list keeps
// the previous log with its selection and the scan goes on after the record.
TEST_F(NilSearch, MissingCorrespondentLogLeavesThePreviousLogShown)
{
    const std::string first = Qso("05", "0702", "Q1AA", "Q2BB", "NIL_");
    const std::string second = Qso("05", "0703", "Q1AA", "Q3CC", "NIL_");
    const std::string third = Qso("05", "0704", "Q1AA", "Q2BB", "NIL_");
    folder.Write("q1aa.cbr", CrLf({first, second, third, "END-OF-LOG:"}));
    const std::vector<std::string> q2bb{kStart, Qso("05", "0703", "Q2BB", "Q1AA", "????"),
                                        Qso("05", "0705", "Q2BB", "Q1AA", "????"), kEnd};
    folder.Write("q2bb.cbr", CrLf(q2bb));
    ShowFolder();

    Start();
    ASSERT_EQ(LogList(), q2bb);
    ASSERT_EQ(Selected(), 1);

    ExpectIoError([&] { NextNil(); }, platform::kFileNotFound, "File not found");
    EXPECT_EQ(TopLine(), second);
    EXPECT_EQ(state.CorrCall, "q3cc");
    EXPECT_EQ(state.CorrLog, folder / "q3cc.log");
    EXPECT_EQ(LogList(), q2bb);
    EXPECT_EQ(Selected(), 1);
    EXPECT_EQ(state.ShownLog, folder / "q2bb.cbr");
    EXPECT_EQ(state.ShownCall, "q2bb");
    EXPECT_TRUE(state.CheckedLog.IsOpen());
    EXPECT_FALSE(testing_support::PathExists(folder / "q3cc.log"));

    NextNil();
    EXPECT_EQ(TopLine(), third);
    EXPECT_EQ(state.CorrLog, folder / "q2bb.cbr");
    EXPECT_EQ(Selected(), 2);
}

#if !defined(_WIN32)
// Records of stations that sent no log are answered from one listing of the
// folder per Start, not a scan of the folder each; a log that arrives during
// the review, under another letter case, is still found at its next record,
// and the names chosen are those of the plain rules.
TEST_F(NilSearch, StationsWithoutALogCostOneListingAndLateLogsAreFound)
{
    std::vector<std::string> records;
    for (const char* call : {"Q3CC", "Q4DD", "Q5EE", "Q3CC", "Q4DD", "Q2BB"})
        records.push_back(Qso("05", "0702", "Q1AA", call, "NIL_"));
    std::vector<std::string> lines = records;
    lines.push_back("END-OF-LOG:");
    folder.Write("q1aa.cbr", CrLf(lines));
    folder.Write("Q2BB.Log", "from Q2BB.Log\r\n");
    folder.Write("q2bb.LOG", "from q2bb.LOG\r\n");
    // An hour old, as a folder nobody is writing into.
    const auto settle = [&] {
        const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, folder.path().c_str(), times, 0), 0);
    };
    settle();
    ShowFolder();
    view.fileList.names = {"q1aa.cbr"};

    ExpectIoError([&] { Start(); }, platform::kFileNotFound, "File not found");
    EXPECT_EQ(state.CorrLog, folder / "q3cc.log");
    for (int i = 0; i < 3; ++i)
        ExpectIoError([&] { NextNil(); }, platform::kFileNotFound, "File not found");
    EXPECT_EQ(TopLine(), records[3]);
    EXPECT_EQ(state.LogNames.Listings(), 1);

    folder.Write("Q4dd.CBR", "from Q4dd.CBR\r\n");
    settle();
    NextNil();
    EXPECT_EQ(state.CorrLog, folder / "Q4dd.CBR");
    EXPECT_EQ(LogList(), std::vector<std::string>{"from Q4dd.CBR"});
    NextNil();
    EXPECT_EQ(state.CorrLog, folder / "Q2BB.Log"); // the first in byte order
    EXPECT_EQ(state.LogNames.Listings(), 2);

    ExpectIoError([&] { Start(); }, platform::kFileNotFound, "File not found");
    EXPECT_EQ(state.LogNames.Listings(), 3);
}
#endif

// A ".cbr" that exists but cannot be opened (a socket; on Windows a file
// another program holds without sharing) gives its own error; the ".log"
// beside it is not tried.
TEST_F(NilSearch, CbrThatCannotBeOpenedIsNotReplacedByTheLog)
{
    const std::string record = Qso("05", "0702", "Q1AA", "Q2BB", "NIL_");
    folder.Write("q1aa.cbr", record + "\r\n");
    folder.Write("q2bb.log", "from q2bb.log\r\n");
    const std::string blockedPath = folder / "q2bb.cbr";
#if defined(_WIN32)
    folder.Write("q2bb.cbr", "held\r\n");
    const HANDLE held = ::CreateFileW(testing_support::FsPath(blockedPath).c_str(), GENERIC_READ, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
#else
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(blockedPath.size(), sizeof address.sun_path);
    blockedPath.copy(address.sun_path, blockedPath.size());
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
#endif
    ShowFolder();
    view.fileList.names = {"q1aa.cbr"};
    view.logList.Append("previous log");

    try {
        Start();
        ADD_FAILURE() << "expected an I/O error";
    } catch (const platform::IoError& e) {
        // The platform's error for a file that cannot be opened; what
        // matters here is that it is not the ".log" that was read.
        EXPECT_NE(e.code(), platform::kFileNotFound) << e.what();
    }
#if defined(_WIN32)
    ::CloseHandle(held);
#else
    ::close(sock);
#endif
    EXPECT_EQ(TopLine(), record);
    EXPECT_EQ(state.CorrLog, blockedPath);
    EXPECT_EQ(LogList(), (std::vector<std::string>{"previous log"}));
}

// The directory view of a drive's root gives a path ending in a separator:
// the doubled separator in every joined path does no harm.
TEST_F(NilSearch, FolderPathEndingInASeparatorWorksThroughChange)
{
    const std::string line = Qso("05", "0705", "Q2BB", "Q1AB", "????", "010", "001");
    folder.Write("q1aa.cbr", Qso("05", "0702", "Q1AA", "Q2BB", "NIL_") + "\r\n");
    folder.Write("q2bb.log", CrLf({"START-OF-LOG: 3.0", line, "END-OF-LOG:"}));
    folder.Write("missed/q1ab.err", "Q2BB\r\nQ3CC\r\n");
    view.ShowFolder(folder.path() + "/");
    Start();
    EXPECT_EQ(state.CorrLog, folder.path() + "//q2bb.log");
    ASSERT_EQ(Selected(), 1);
    review::ChangeDescription(state, view.view);
    EXPECT_EQ(Bytes("q2bb.log"),
              CrLf({"START-OF-LOG: 3.0", Qso("05", "0705", "Q2BB", "Q1AB", "CALL", "010", "001"), "END-OF-LOG:"}));
    EXPECT_EQ(Bytes("missed/q1ab.err"), "Q3CC\r\n");
}

// Before the first record is shown, each search stops at the first log
// boundary it crosses. The test reads the top line as it is then: typed
// text lets the chain run on, an emptied line stops it.
TEST_F(NilSearch, EmptyTopLineStopsTheSearchAtEachLogBoundary)
{
    const std::string first = Qso("05", "0702", "Q3CC", "Q2BB", "NIL_");
    const std::string second = Qso("05", "0702", "Q6FF", "Q2BB", "NIL_");
    folder.Write("q1aa.log", Header("Q1AA") + "END-OF-LOG:\r\n");
    folder.Write("q2bb.log", Header("Q2BB") + "END-OF-LOG:\r\n");
    folder.Write("q3cc.log", Header("Q3CC") + first + "\r\nEND-OF-LOG:\r\n");
    folder.Write("q4dd.log", Header("Q4DD") + "END-OF-LOG:\r\n");
    folder.Write("q5ee.log", Header("Q5EE") + "END-OF-LOG:\r\n");
    folder.Write("q6ff.log", Header("Q6FF") + second + "\r\nEND-OF-LOG:\r\n");
    ShowFolder();

    Start(); // q1aa.log read, q2bb.log opened
    EXPECT_TRUE(view.topLine.IsEmpty());
    EXPECT_EQ(state.CheckedLog.Path(), folder / "q2bb.log");
    EXPECT_EQ(state.FileIndex, 2);
    EXPECT_EQ(view.progress.Position(), 1);
    NextNil(); // q2bb.log read, q3cc.log opened
    EXPECT_TRUE(view.topLine.IsEmpty());
    EXPECT_EQ(state.FileIndex, 3);
    EXPECT_TRUE(LogList().empty());
    NextNil();
    EXPECT_EQ(TopLine(), first);

    view.topLine.Clear(); // the operator empties the top line
    NextNil();            // q3cc.log read to its end, q4dd.log opened
    EXPECT_TRUE(view.topLine.IsEmpty());
    EXPECT_EQ(state.CheckedLog.Path(), folder / "q4dd.log");

    view.topLine.SetText("x"); // and types into it
    NextNil();                 // q4dd.log and q5ee.log read through
    EXPECT_EQ(TopLine(), second);
    EXPECT_EQ(state.FileIndex, 6);
    EXPECT_TRUE(Shown().empty());
}

// A record on the very last line of the last log is found, whatever ends
// the file, and the run reports completion only after it.
struct LastLineCase {
    const char* label;
    std::string ending;
    std::string kept; // what of the ending belongs to the line
};

void PrintTo(const LastLineCase& c, std::ostream* os) { *os << c.label; }

class LastLine : public ReviewRun, public testing::WithParamInterface<LastLineCase> {};

TEST_P(LastLine, RecordOnTheLastLineIsFoundBeforeCompletion)
{
    const std::string record = Qso("05", "0702", "Q2BB", "Q1AA", "NIL_");
    folder.Write("q1aa.log", Header("Q1AA") + "END-OF-LOG:\r\n");
    folder.Write("q2bb.log", Header("Q2BB") + record + GetParam().ending);
    ShowFolder();

    view.topLine.SetText("typed"); // lets the chain run on through q1aa.log
    Start();
    EXPECT_EQ(TopLine(), record + GetParam().kept);
    EXPECT_EQ(LogList(), (std::vector<std::string>{"START-OF-LOG: 3.0", "CALLSIGN: Q1AA", "END-OF-LOG:"}));
    EXPECT_TRUE(Shown().empty());

    NextNil();
    EXPECT_EQ(Shown(), (std::vector<ShownMessage>{kAllFilesCheckedBox}));
    EXPECT_TRUE(view.topLine.IsEmpty());
    EXPECT_TRUE(LogList().empty());
    EXPECT_EQ(state.FileIndex, 0);
    EXPECT_EQ(view.progress.Position(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, LastLine,
                         testing::Values(LastLineCase{"no line break", "", ""}, LastLineCase{"CR LF", "\r\n", ""},
                                         LastLineCase{"CR", "\r", ""},
                                         LastLineCase{"Ctrl-Z", "\x1A\r\nQSO: x NIL_\r\n", ""},
                                         // An LF alone belongs to the line.
                                         LastLineCase{"LF only", "\n", "\n"}),
                         LabelName());

// Completion resets the run, and Next NIL_ after it reports completion
// again, reading nothing, until a Start begins a fresh run.
TEST_F(NilSearch, CompletionResetsTheRunUntilTheNextStart)
{
    const std::string record = Qso("05", "0702", "Q1AA", "Q2BB", "NIL_");
    folder.Write("q1aa.log", Header("Q1AA") + record + "\r\nEND-OF-LOG:\r\n");
    folder.Write("q2bb.log", CrLf({kStart, Qso("05", "0800", "Q2BB", "Q1AA", "????"), kEnd}));
    ShowFolder();

    Start();
    ASSERT_EQ(TopLine(), record);
    NextNil();
    ASSERT_EQ(Shown(), (std::vector<ShownMessage>{kAllFilesCheckedBox}));
    EXPECT_FALSE(state.CheckedLog.IsOpen());

    view.topLine.SetText("typed");
    view.logList.Append("kept");
    NextNil();
    NextNil();
    EXPECT_EQ(Shown(), (std::vector<ShownMessage>{kAllFilesCheckedBox, kAllFilesCheckedBox, kAllFilesCheckedBox}));
    EXPECT_TRUE(view.topLine.IsEmpty());
    EXPECT_TRUE(LogList().empty());
    EXPECT_EQ(state.FileIndex, 0);
    EXPECT_FALSE(state.CheckedLog.IsOpen());

    Start();
    EXPECT_EQ(TopLine(), record);
    EXPECT_EQ(Selected(), 1);
    EXPECT_EQ(Shown().size(), 3u);
}

// Next NIL_ before the first Start, once the folder window shows a folder,
// reads with no log open: "I/O error 104", and nothing changes.
TEST_F(NilSearch, NextNilBeforeTheFirstStartFailsWithNoLogOpen)
{
    folder.Write("q1aa.log", Qso("05", "0702", "Q1AA", "Q2BB", "NIL_") + "\r\n");
    folder.Write("q2bb.log", "x\r\n");
    ShowFolder();
    view.logList.Append("untouched");

    ExpectIoError([&] { NextNil(); }, platform::kNotOpenForInput, "I/O error 104");
    EXPECT_TRUE(view.topLine.IsEmpty());
    EXPECT_EQ(LogList(), (std::vector<std::string>{"untouched"}));
    EXPECT_EQ(state.FileIndex, 0);
    EXPECT_EQ(view.progress.Position(), 0);
    EXPECT_TRUE(Shown().empty());
    EXPECT_TRUE(state.CorrLog.empty());

    // With an empty file list the opening check reports completion instead.
    view.fileList.names.clear();
    NextNil();
    EXPECT_EQ(Shown(), (std::vector<ShownMessage>{kAllFilesCheckedBox}));
}

} // namespace
