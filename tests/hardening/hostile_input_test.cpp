// Hostile folders and lines: what a folder filled by others may hold. Each
// case ends in a clear error or in correct work, and no operation writes a
// file outside the log folder and its missed subfolder.

#include "hostile_folder.h"

#include "platform/file_system.h"
#include "platform/safe_rewrite.h"
#include "review/log_line.h"
#include "support/systems.h"
#include "tools/contest_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <cstring>
#include <sys/stat.h>

#if !defined(_WIN32)
#include <grp.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using namespace hardening;
using testing_support::CrLf;
using testing_support::ReadBytes;
using testing_support::TempFolder;


// The log folder lies two levels down in the recorded tree, so that a path
// climbing out of it would still be seen.
class Hostile : public testing::Test {
protected:
    Hostile() : contest(temp.MakeFolder("a/b/contest")) {}

    std::string Write(const std::string& name, const std::string& bytes) const
    {
        return temp.Write("a/b/contest/" + name, bytes);
    }
    Tree Recorded() const { return Snapshot(temp.path()); }
    static std::string In(const std::string& name) { return "a/b/contest/" + name; }

    TempFolder temp;
    std::string contest;
};

// --- Calls that look like paths ------------------------------------------------

struct CallCase {
    const char* label;
    std::string call;     // as the record writes the worked call
    std::string fileName; // the correspondent's name without extension, "" when it cannot be opened
    std::string error;    // of Start, "" for none
};
void PrintTo(const CallCase& c, std::ostream* os) { *os << c.label; }


class HostileCalls : public Hostile, public testing::WithParamInterface<CallCase> {};

// The correspondent log and the missed list are looked up under the call's
// file-name form, a single name in the folder and in `missed`: a call never
// climbs out, and a decoy at the place a joined raw call would reach stays
// untouched.
TEST_P(HostileCalls, NameOneFileInTheFolderAndOneInMissed)
{
    const CallCase& c = GetParam();
    Write("q1aa.cbr", CrLf({kHeader, Qso("05", "0702", "Q1AA", c.call, "NIL_"), kEnd}));
    const std::vector<std::string> lines = {kHeader, Qso("05", "0705", c.call, c.call, "????"),
                                            Qso("05", "0709", c.call, "Q3CC", "_OK_"), kEnd};
    const std::string missedBytes = CrLf({review::UpperCase(c.fileName), "Q9ZZ"});
    if (!c.fileName.empty()) {
        Write(c.fileName + ".cbr", CrLf(lines));
        Write("missed/" + c.fileName + ".err", missedBytes);
    } else {
        temp.MakeFolder("a/b/contest/missed");
    }
    // Decoys where the raw call joined to the folder would lead.
    namespace fs = std::filesystem;
    const std::string lower = review::LowerCase(c.call);
    for (const auto& [raw, bytes] : {std::pair{contest + "/" + lower + ".cbr", CrLf(lines)},
                                     std::pair{contest + "/missed/" + lower + ".err", missedBytes}}) {
        const fs::path decoy = testing_support::FsPath(raw).lexically_normal();
        const fs::path inside = testing_support::FsPath(temp.path() + "/").lexically_normal();
        std::error_code ec;
        if (decoy.native().rfind(inside.native(), 0) != 0 || fs::exists(decoy, ec))
            continue;
        fs::create_directories(decoy.parent_path(), ec);
        std::ofstream(decoy, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }

    Review review(contest);
    const Tree before = Recorded();
    // A correspondent log listed before q1aa.cbr is walked first.
    EXPECT_EQ(review.Start(), c.error);
    if (review.view.topLine.IsEmpty()) {
        EXPECT_EQ(review.NextNil(), c.error);
    }
    EXPECT_EQ(review.view.topLine.Text(), review::UpperCase(Qso("05", "0702", "Q1AA", c.call, "NIL_")));
    EXPECT_EQ(Differences(before, Recorded()), std::vector<std::string>{});
    if (c.fileName.empty()) {
        EXPECT_TRUE(review.LogList().empty());
        return;
    }
    ASSERT_EQ(review.LogList(), lines);
    ASSERT_EQ(review.view.logList.SelectedIndex(), 1);

    EXPECT_EQ(review.Change(1), "");
    std::vector<std::string> written = {In("missed/" + c.fileName + ".err"), In(c.fileName + ".cbr")};
    std::sort(written.begin(), written.end());
    EXPECT_EQ(Differences(before, Recorded()), written);
    std::vector<std::string> changed = lines;
    changed[1] = Qso("05", "0705", c.call, c.call, "CALL");
    EXPECT_EQ(ReadBytes(contest + "/" + c.fileName + ".cbr"), CrLf(changed));
    EXPECT_EQ(ReadBytes(contest + "/missed/" + c.fileName + ".err"), "Q9ZZ\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostileCalls,
    testing::Values(CallCase{"dot_dot", "..", "..", ""}, CallCase{"dot", ".", ".", ""},
                    CallCase{"backslash_and_slash", "a\\b/c", "a_b_c", ""}, CallCase{"dash", "-x", "-x", ""},
                    CallCase{"climbing", "../../etc", ".._.._etc", ""},
                    CallCase{"climbing_with_backslashes", "..\\..\\X", ".._.._x", ""},
                    CallCase{"upper_and_lower", "Q2bB/P", "q2bb_p", ""},
                    CallCase{"250_characters", std::string(250, 'Q'), std::string(250, 'q'), ""},
                    CallCase{"300_characters", std::string(300, 'Q'), "", "Invalid filename"}),
    LabelName());

// --- NUL bytes -----------------------------------------------------------------

std::string WithNul(std::string text, size_t at)
{
    text.insert(at, 1, '\0');
    return text;
}

// NUL bytes in lines are ordinary bytes, read and written back unchanged; a
// call holding one names no file: "Invalid filename", and nothing is written.
TEST_F(Hostile, NulBytesInLinesAreKeptAndInCallsNameNoFile)
{
    const std::string nulCall = WithNul("Q2BB", 2);
    Write("q1aa.cbr", CrLf({kHeader, WithNul(Qso("05", "0702", "Q1AA", "Q2BB", "NIL_"), 27),
                           Qso("05", "0800", "Q1AA", nulCall, "NIL_"), kEnd}));
    const std::vector<std::string> lines = {WithNul(kHeader, 5), WithNul(Qso("05", "0705", "Q2BB", "Q1AB", "????"), 40),
                                            Qso("05", "0709", "Q2BB", WithNul("Q3CC", 1), "????"),
                                            WithNul(WithNul(kEnd, 11), 12)};
    Write("q2bb.cbr", CrLf(lines));
    Write("missed/q1ab.err", CrLf({"Q2BB", WithNul("Q2BB", 4), WithNul("", 0)}));
    Write("missed/q3cc.err", "Q2BB\r\n");

    Review review(contest);
    Tree before = Recorded();
    ASSERT_EQ(review.Start(), "");
    ASSERT_EQ(review.LogList(), lines);
    ASSERT_EQ(review.Change(1), "");
    std::vector<std::string> changed = lines;
    changed[1] = WithNul(Qso("05", "0705", "Q2BB", "Q1AB", "CALL"), 40);
    EXPECT_EQ(ReadBytes(contest + "/q2bb.cbr"), CrLf(changed));
    EXPECT_EQ(ReadBytes(contest + "/missed/q1ab.err"), CrLf({WithNul("Q2BB", 4), WithNul("", 0)}));
    EXPECT_EQ(Differences(before, Recorded()), (std::vector<std::string>{In("missed/q1ab.err"), In("q2bb.cbr")}));

    // The changed line names a call with a NUL: the log is rewritten, no missed list is touched.
    before = Recorded();
    EXPECT_EQ(review.Change(2), "Invalid filename");
    changed[2] = Qso("05", "0709", "Q2BB", WithNul("Q3CC", 1), "CALL");
    EXPECT_EQ(ReadBytes(contest + "/q2bb.cbr"), CrLf(changed));
    EXPECT_EQ(Differences(before, Recorded()), std::vector<std::string>{In("q2bb.cbr")});

    // A record whose worked call holds a NUL.
    before = Recorded();
    EXPECT_EQ(review.NextNil(), "Invalid filename");
    EXPECT_EQ(review.view.topLine.Text(), review::UpperCase(Qso("05", "0800", "Q1AA", nulCall, "NIL_")));
    EXPECT_EQ(review.state.CorrCall, review::LowerCase(nulCall));
    EXPECT_EQ(review.LogList(), changed);
    EXPECT_EQ(Differences(before, Recorded()), std::vector<std::string>{});
}

// --- Binary files named .log -----------------------------------------------------

struct BinaryCase {
    const char* label;
    std::string bytes;
};
void PrintTo(const BinaryCase& c, std::ostream* os) { *os << c.label; }


std::string RandomBytes(size_t size, uint64_t seed, bool withMarker)
{
    std::mt19937_64 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = char(random() & 0xFF);
    if (withMarker)
        bytes.replace(size / 2, 4, "### ");
    return bytes;
}

class BinaryLogs : public Hostile, public testing::WithParamInterface<BinaryCase> {};

// A binary file named .log is walked like any log and, as a correspondent
// log, shown line by line; Change writes back exactly the lines read, or
// refuses a line without marker, and touches nothing else.
TEST_P(BinaryLogs, AreWalkedShownAndRewrittenLineByLine)
{
    Write("bin.log", GetParam().bytes);
    Write("q1aa.cbr", CrLf({kHeader, Qso("05", "0702", "Q1AA", "BIN", "NIL_"), kEnd}));
    Write("zz.log", GetParam().bytes);
    Write("missed/keep.err", "BIN\r\n");

    const Tree before = Recorded();
    {
        Review walk(contest);
        walk.Start();
        walk.RunToEnd(100);
        EXPECT_TRUE(walk.Completed());
        EXPECT_EQ(Differences(before, Recorded()), std::vector<std::string>{});
    }

    Review review(contest);
    for (int i = 0; i < 3 && review.view.topLine.IsEmpty(); ++i)
        i == 0 ? review.Start() : review.NextNil();
    ASSERT_EQ(review.view.topLine.Text(), review::UpperCase(Qso("05", "0702", "Q1AA", "BIN", "NIL_")));
    const std::vector<std::string> read = platform::ReadAllLines(contest + "/bin.log");
    ASSERT_EQ(review.LogList(), read);

    int marked = -1;
    for (int i = 0; i < int(read.size()) && marked < 0; ++i)
        if (review::MarkerPosition(read[size_t(i)]) > 0)
            marked = i;
    if (marked < 0) {
        EXPECT_EQ(review.Change(0), "");
        EXPECT_EQ(review.view.messages.shown.back().text, review::kNoReviewMarker);
        EXPECT_EQ(Differences(before, Recorded()), std::vector<std::string>{});
        return;
    }
    // The changed line names some call, whose missed list does not exist.
    const std::string error = review.Change(marked);
    EXPECT_TRUE(error == "File not found" || error == "Invalid filename") << error;
    std::vector<std::string> changed = read;
    changed[size_t(marked)] = read[size_t(marked)].substr(0, review::MarkerPosition(read[size_t(marked)]) - 1) + "###  CALL";
    EXPECT_EQ(review.LogList(), changed);
    EXPECT_EQ(ReadBytes(contest + "/bin.log"), CrLf(changed));
    EXPECT_EQ(Differences(before, Recorded()), std::vector<std::string>{In("bin.log")});
}

INSTANTIATE_TEST_SUITE_P(
    Table, BinaryLogs,
    testing::Values(BinaryCase{"random_with_marker", RandomBytes(64 * 1024, 1, true)},
                    BinaryCase{"random", RandomBytes(64 * 1024, 2, false)},
                    BinaryCase{"zeros_with_marker", std::string(4096, '\0') + "### " + std::string(4096, '\0')},
                    BinaryCase{"ctrl_z_only", std::string(4096, '\x1A')},
                    BinaryCase{"cr_only", std::string(4096, '\r')},
                    BinaryCase{"elf_header", std::string("\x7F" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0", 16) +
                                                 RandomBytes(8192, 3, true)}),
    LabelName());

// --- Names that are not UTF-8 ---------------------------------------------------

// File names are bytes: a log named in another character set is walked, its
// record's correspondent found under its own bytes, and Change rewrites
// those same names, making no file under a converted name.
TEST_F(Hostile, LogsNamedInBytesThatAreNotUtf8)
{
    const std::string call = "\xC9X/P";
    Write("\xB9\xE6.log", CrLf({kHeader, Qso("05", "0702", "\xFF\xFE", call, "NIL_"), kEnd}));
    const std::vector<std::string> lines = {kHeader, Qso("05", "0705", call, "\xFF\xFE", "????"), kEnd};
    Write("\xC9x_p.cbr", CrLf(lines));
    Write("missed/\xFF\xFE.err", "\xC9X_P\r\nQ9ZZ\r\n");

    Review review(contest);
    EXPECT_EQ(review.view.fileList.names, (std::vector<std::string>{"\xB9\xE6.log", "\xC9x_p.cbr"}));
    const Tree before = Recorded();
    ASSERT_EQ(review.Start(), "");
    EXPECT_EQ(review.state.CorrLog, contest + "/\xC9x_p.cbr");
    ASSERT_EQ(review.LogList(), lines);
    EXPECT_EQ(review.Change(1), "");
    EXPECT_EQ(Differences(before, Recorded()), (std::vector<std::string>{In("missed/\xFF\xFE.err"), In("\xC9x_p.cbr")}));
    EXPECT_EQ(ReadBytes(contest + "/missed/\xFF\xFE.err"), "Q9ZZ\r\n");
}

#if defined(_WIN32)
TEST(UnreadableFolder, RaisesItsIoError)
{
    GTEST_SKIP() << "lists the folder in a forked child that has become another user";
}
#else
// --- Folders that cannot be read -------------------------------------------------

struct FolderCase {
    const char* label;
    std::string error;
};
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.label; }


class UnreadableFolder : public Hostile, public testing::WithParamInterface<FolderCase> {};

// Gives up root in a forked child and lists the folder there; the child's
// exit code tells which error it met.
int ListAsNobody(const std::string& folder)
{
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            std::_Exit(77);
        try {
            platform::ListFiles(folder);
            std::_Exit(0);
        } catch (const platform::IoError& e) {
            std::_Exit(e.code());
        }
        std::_Exit(99);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The folder window's file list cannot be read: the I/O error, and nothing
// is listed.
TEST_P(UnreadableFolder, RaisesItsIoError)
{
    const std::string label = GetParam().label;
    std::string folder = contest;
    if (label == "vanished") {
        temp.MakeFolder("a/b/gone");
        std::filesystem::remove(temp / "a/b/gone");
        folder = temp / "a/b/gone";
    } else if (label == "path_through_a_file") {
        Write("notes.txt", "x");
        folder = contest + "/notes.txt/sub";
    } else if (label == "missing_parent") {
        folder = contest + "/none/sub";
    } else if (label == "no_permission") {
        Write("q1aa.cbr", "x");
        ::chmod(contest.c_str(), 0);
        if (::geteuid() == 0) {
            // Root reads any folder: list it as nobody, with the way there open.
            for (const std::string& up : {temp.path(), temp / "a", temp / "a/b"})
                ::chmod(up.c_str(), 0755);
            const int code = ListAsNobody(contest);
            ::chmod(contest.c_str(), 0755);
            if (code == 77)
                GTEST_SKIP() << "running as root and cannot become nobody";
            EXPECT_EQ(code, platform::kAccessDenied);
            return;
        }
    }
    try {
        testing_support::HeadlessView view;
        view.ShowFolder(folder);
        ADD_FAILURE() << "listed " << folder;
    } catch (const platform::IoError& e) {
        EXPECT_EQ(e.what(), GetParam().error);
    }
    ::chmod(contest.c_str(), 0755);
}

INSTANTIATE_TEST_SUITE_P(Table, UnreadableFolder,
                         testing::Values(FolderCase{"vanished", "Invalid filename"},
                                         FolderCase{"path_through_a_file", "Invalid filename"},
                                         FolderCase{"missing_parent", "Invalid filename"},
                                         FolderCase{"no_permission", "File access denied"}),
                         LabelName());
#endif

// The folder goes away in the middle of a run: Change cannot write the log
// back ("Invalid filename") and makes no folder or file in its place; the
// walk meets the same error at the next log.
TEST_F(Hostile, FolderThatVanishesDuringTheRun)
{
    SKIP_ON_WINDOWS("Windows moves no folder while a file in it is open");
    Write("q1aa.cbr", CrLf({kHeader, Qso("05", "0702", "Q1AA", "Q2BB", "NIL_"), kEnd}));
    Write("q2bb.cbr", CrLf({kHeader, Qso("05", "0705", "Q2BB", "Q1AB", "????"), kEnd}));
    Write("missed/q1ab.err", "Q2BB\r\n");
    Review review(contest);
    ASSERT_EQ(review.Start(), "");

    std::filesystem::rename(contest, temp / "a/b/moved");
    const Tree before = Recorded();
    EXPECT_EQ(review.Change(1), "Invalid filename");
    EXPECT_EQ(review.NextNil(), "Invalid filename");
    EXPECT_EQ(review.NextNil(), "I/O error 104");
    EXPECT_EQ(review.Start(), "Invalid filename");
    EXPECT_EQ(Differences(before, Recorded()), std::vector<std::string>{});
}

// --- Symbolic-link loops ---------------------------------------------------------

#if defined(_WIN32)
TEST_F(Hostile, SymbolicLinkLoopsBelowTheCurrentFolder)
{
    GTEST_SKIP() << kNoSymlinks;
}
#else
// Links that loop, below the current folder, are no files: the file list
// leaves them out, a correspondent log or a log to rewrite that is one
// gives "I/O error 40" (too many levels of links), and nothing hangs.
TEST_F(Hostile, SymbolicLinkLoopsBelowTheCurrentFolder)
{
    Write("q1aa.cbr", CrLf({kHeader, Qso("05", "0702", "Q1AA", "LOOP", "NIL_"),
                            Qso("05", "0703", "Q1AA", "A", "NIL_"), Qso("05", "0704", "Q1AA", "Q2BB", "NIL_"), kEnd}));
    Write("q2bb.cbr", CrLf({kHeader, Qso("05", "0705", "Q2BB", "Q1AB", "????"), kEnd}));
    Write("missed/q1ab.err", "Q2BB\r\n");
    temp.MakeFolder("a/b/contest/sub");
    ASSERT_TRUE(Symlink("loop.log", contest + "/loop.log"));
    ASSERT_TRUE(Symlink("b.log", contest + "/a.log"));
    ASSERT_TRUE(Symlink("a.log", contest + "/b.log"));
    ASSERT_TRUE(Symlink(".", contest + "/here.log"));
    ASSERT_TRUE(Symlink("..", contest + "/sub/up"));
    ASSERT_TRUE(Symlink("../sub/down", contest + "/sub/down"));
    ASSERT_TRUE(Symlink("missed", contest + "/missed/missed"));

    const std::string cwd = std::filesystem::current_path();
    std::filesystem::current_path(temp.path());
    EXPECT_EQ(platform::ListFiles("a/b/contest"), (std::vector<std::string>{"q1aa.cbr", "q2bb.cbr"}));
    EXPECT_EQ(platform::ListFiles("a/b/contest/sub"), std::vector<std::string>{});
    std::filesystem::current_path(cwd);

    Review review(contest);
    const Tree before = Recorded();
    EXPECT_EQ(review.Start(), "I/O error 40");
    EXPECT_EQ(review.state.CorrLog, contest + "/loop.log");
    EXPECT_EQ(review.NextNil(), "I/O error 40");
    EXPECT_EQ(review.state.CorrLog, contest + "/a.log");
    EXPECT_EQ(review.NextNil(), "");
    EXPECT_EQ(review.state.ShownLog, contest + "/q2bb.cbr");
    EXPECT_EQ(Differences(before, Recorded()), std::vector<std::string>{});

    // The shown log turns into a loop before Change: it is not replaced.
    std::filesystem::rename(contest + "/q2bb.cbr", contest + "/q2bb.old");
    ASSERT_TRUE(Symlink("q2bb.cbr", contest + "/q2bb.cbr"));
    const Tree looped = Recorded();
    EXPECT_EQ(review.Change(1), "I/O error 40");
    EXPECT_EQ(Differences(looped, Recorded()), std::vector<std::string>{});
}
#endif

// --- Missed lists that are no files ----------------------------------------------

struct MissedCase {
    const char* label;
    std::string error;
};
void PrintTo(const MissedCase& c, std::ostream* os) { *os << c.label; }


class MissedListNotAFile : public Hostile, public testing::WithParamInterface<MissedCase> {};

// The log is rewritten, then the missed list cannot be read: its error, and
// the thing in its place stays as it was.
TEST_P(MissedListNotAFile, GivesItsErrorAfterTheLogIsRewritten)
{
    const std::string label = GetParam().label;
    if (label.find("link") != std::string::npos)
        SKIP_ON_WINDOWS(kNoSymlinks);
    Write("q1aa.cbr", CrLf({kHeader, Qso("05", "0702", "Q1AA", "Q2BB", "NIL_"), kEnd}));
    Write("q2bb.cbr", CrLf({kHeader, Qso("05", "0705", "Q2BB", "Q1AB", "????"), kEnd}));
    if (label == "a_folder")
        temp.Write("a/b/contest/missed/q1ab.err/inside.err", "Q2BB\r\n");
    else if (label == "missed_is_a_file")
        Write("missed", "Q2BB\r\n");
    else if (label == "a_link_loop")
        temp.MakeFolder("a/b/contest/missed"), Symlink("q1ab.err", contest + "/missed/q1ab.err");
    else if (label == "a_dangling_link")
        temp.MakeFolder("a/b/contest/missed"), Symlink("nowhere.err", contest + "/missed/q1ab.err");

    Review review(contest);
    ASSERT_EQ(review.Start(), "");
    const Tree before = Recorded();
    EXPECT_EQ(review.Change(1), GetParam().error);
    EXPECT_EQ(Differences(before, Recorded()), std::vector<std::string>{In("q2bb.cbr")});
    EXPECT_EQ(ReadBytes(contest + "/q2bb.cbr"), CrLf({kHeader, Qso("05", "0705", "Q2BB", "Q1AB", "CALL"), kEnd}));
}

INSTANTIATE_TEST_SUITE_P(Table, MissedListNotAFile,
                         testing::Values(MissedCase{"a_folder", "File access denied"},
                                         MissedCase{"missed_is_a_file", "Invalid filename"},
                                         MissedCase{"no_missed_folder", "Invalid filename"},
                                         MissedCase{"a_link_loop", "I/O error 40"},
                                         MissedCase{"a_dangling_link", "File not found"}),
                         LabelName());

// --- A log that goes between listing and opening ---------------------------------

struct VanishCase {
    const char* label;
    std::string error;
};
void PrintTo(const VanishCase& c, std::ostream* os) { *os << c.label; }


class LogThatVanishes : public Hostile, public testing::WithParamInterface<VanishCase> {};

// The walk meets the listed name no more: the I/O error, with the progress
// on that entry, no log open and nothing written.
TEST_P(LogThatVanishes, AfterListingGivesItsError)
{
    const std::string label = GetParam().label;
    if (label.find("link") != std::string::npos)
        SKIP_ON_WINDOWS(kNoSymlinks);
    Write("q1aa.cbr", CrLf({kHeader, Qso("05", "0702", "Q1AA", "Q2BB", "NIL_"), kEnd}));
    Write("q2bb.cbr", CrLf({kHeader, kEnd}));
    Review review(contest);
    const std::string path = contest + "/q1aa.cbr";
    std::filesystem::remove(path);
    if (label == "replaced_by_a_folder")
        temp.MakeFolder(In("q1aa.cbr"));
    else if (label == "replaced_by_a_link_loop")
        Symlink("q1aa.cbr", path);

    const Tree before = Recorded();
    EXPECT_EQ(review.Start(), GetParam().error);
    EXPECT_EQ(review.state.FileIndex, 0);
    EXPECT_EQ(review.view.progress.Position(), 0);
    EXPECT_FALSE(review.state.CheckedLog.IsOpen());
    EXPECT_EQ(review.NextNil(), "I/O error 104");
    EXPECT_EQ(Differences(before, Recorded()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Table, LogThatVanishes,
                         testing::Values(VanishCase{"deleted", "File not found"},
                                         VanishCase{"replaced_by_a_folder", "File access denied"},
                                         VanishCase{"replaced_by_a_link_loop", "I/O error 40"}),
                         LabelName());

// The next log of the walk goes while the run is on.
TEST_F(Hostile, NextLogThatVanishesDuringTheRun)
{
    Write("q1aa.cbr", CrLf({kHeader, Qso("05", "0702", "Q1AA", "Q2BB", "NIL_"), kEnd}));
    Write("q2bb.cbr", CrLf({kHeader, kEnd}));
    Review review(contest);
    ASSERT_EQ(review.Start(), "");
    std::filesystem::remove(contest + "/q2bb.cbr");
    EXPECT_EQ(review.NextNil(), "File not found");
    EXPECT_EQ(review.state.FileIndex, 1);
    EXPECT_EQ(review.view.progress.Position(), 1);
}

// --- Five thousand logs ----------------------------------------------------------

// A generated contest of 5,000 logs: the walk shows every NIL record the
// generator planted, in its walk order, one per press, then reports.
TEST_F(Hostile, FolderOfFiveThousandLogs)
{
    contest::ContestOptions options;
    options.logs = 5000;
    options.qsosPerLog = 6;
    options.nilShare = 0.1;
    options.fileNames = contest::FileNames::Mixed;
    const contest::GeneratedContest generated = contest::WriteContest(contest, options);
    ASSERT_EQ(generated.logFiles.size(), 5000u);

    const auto begin = std::chrono::steady_clock::now();
    Review review(contest);
    ASSERT_EQ(review.view.fileList.names, generated.logFiles);
    std::vector<std::string> shown;
    std::string error = review.Start();
    for (int press = 0; press < 20000 && !review.Completed() && error.empty(); ++press) {
        if (!review.view.topLine.IsEmpty())
            shown.push_back(review.view.topLine.Text());
        error = review.NextNil();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::printf("5000 logs: %zu records walked in %.2f s (%.0f records/s)\n", shown.size(), seconds,
                double(shown.size()) / seconds);
    EXPECT_EQ(error, "");
    EXPECT_TRUE(review.Completed());
    ASSERT_EQ(shown.size(), generated.nils.size());
    for (size_t i = 0; i < shown.size(); ++i)
        ASSERT_EQ(shown[i], review::UpperCase(generated.nils[i].record)) << "record " << i;
    EXPECT_EQ(review.view.progress.Position(), 0);
}

#if defined(_WIN32)
TEST(NotAnOrdinaryFile, IsRefusedAndNeverWaitedFor)
{
    GTEST_SKIP() << "FIFOs and device nodes in a folder are POSIX's";
}
#else
// --- Files that are no ordinary files --------------------------------------------

struct SpecialCase {
    const char* label;
};

void PrintTo(const SpecialCase& c, std::ostream* os) { *os << c.label; }

class NotAnOrdinaryFile : public Hostile, public testing::WithParamInterface<SpecialCase> {
protected:
    // Puts a FIFO, a random-device node or a link to such a node at `name`.
    // The nodes are made in the temporary folder, never taken from /dev, so
    // that a write through them could harm nothing but the test's own files.
    void Place(const std::string& name)
    {
        const std::string path = contest + "/" + name;
        const std::string kind = GetParam().label;
        if (kind == "fifo") {
            ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
            return;
        }
        const std::string node = kind == "device" ? path : temp / ("node-" + std::to_string(nodes++));
        if (::mknod(node.c_str(), S_IFCHR | 0644, makedev(1, 9)) != 0) {
            GTEST_SKIP() << "cannot make a device node: " << std::strerror(errno);
        }
        if (kind == "link_to_a_device") {
            ASSERT_TRUE(Symlink(node, path));
        }
    }
    int nodes = 0;
};

// A FIFO would block the program for good and a device may never end (or
// be replaced by a rewrite): as a correspondent log or a missed list each
// is refused with "File access denied", and the walk does not list them.
TEST_P(NotAnOrdinaryFile, IsRefusedAndNeverWaitedFor)
{
    Write("q1aa.cbr", CrLf({kHeader, Qso("05", "0702", "Q1AA", "Q2BB", "NIL_"),
                            Qso("05", "0703", "Q1AA", "Q3CC", "NIL_"), kEnd}));
    Place("q2bb.cbr");
    Place("x.log");
    if (IsSkipped())
        return;
    Write("q3cc.cbr", CrLf({kHeader, Qso("05", "0705", "Q3CC", "Q1AB", "????"), kEnd}));
    temp.MakeFolder("a/b/contest/missed");
    Place("missed/q1ab.err");
    if (IsSkipped())
        return;

    Review review(contest);
    EXPECT_EQ(review.view.fileList.names, (std::vector<std::string>{"q1aa.cbr", "q3cc.cbr"}));
    const Tree before = Recorded();
    EXPECT_EQ(review.Start(), "File access denied");
    EXPECT_EQ(review.NextNil(), "");
    EXPECT_EQ(review.Change(1), "File access denied");
    EXPECT_EQ(Differences(before, Recorded()), std::vector<std::string>{In("q3cc.cbr")});
}

// The rewrite itself replaces only an ordinary file: a FIFO or a device
// node in the file's place stays as it is.
TEST_P(NotAnOrdinaryFile, IsNeverReplacedByARewrite)
{
    Place("q2bb.cbr");
    if (IsSkipped())
        return;
    const Tree before = Recorded();
    try {
        platform::RewriteTextFile(contest + "/q2bb.cbr", std::vector<std::string>{"QSO:"});
        ADD_FAILURE() << "rewritten";
    } catch (const platform::IoError& e) {
        EXPECT_STREQ(e.what(), "File access denied");
    }
    EXPECT_EQ(Differences(before, Recorded()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Table, NotAnOrdinaryFile,
                         testing::Values(SpecialCase{"fifo"}, SpecialCase{"device"}, SpecialCase{"link_to_a_device"}),
                         LabelName());
#endif

#if defined(_WIN32)
TEST(LinkOutOfTheFolder, IsNeverWrittenThrough)
{
    GTEST_SKIP() << kNoSymlinks;
}
#else
// --- Links that lead out of the folder --------------------------------------------

struct OutCase {
    const char* label;
    std::string link;    // in the log folder
    std::string target;  // relative to the recorded tree
    std::string error;
    bool logRewritten;
};

void PrintTo(const OutCase& c, std::ostream* os) { *os << c.label; }

class LinkOutOfTheFolder : public Hostile, public testing::WithParamInterface<OutCase> {};

// A link in the folder may be read, but a file it leads to outside the
// folder that holds the link is never written: "File access denied", and
// the file out there keeps its bytes. (The missed list would otherwise be
// upper-cased and written back wherever the link points.)
TEST_P(LinkOutOfTheFolder, IsNeverWrittenThrough)
{
    const OutCase& c = GetParam();
    Write("q1aa.cbr", CrLf({kHeader, Qso("05", "0702", "Q1AA", "Q2BB", "NIL_"), kEnd}));
    const std::vector<std::string> lines = {kHeader, Qso("05", "0705", "Q2BB", "Q1AB", "????"), kEnd};
    Write("q2bb.cbr", CrLf(lines));
    Write("missed/q1ab.err", "Q2BB\r\nq9zz\r\n");
    const std::string outside = temp.Write(c.target, c.link == "q2bb.cbr" ? CrLf(lines) : "Q2BB\r\nq9zz\r\n");
    std::filesystem::remove(contest + "/" + c.link);
    ASSERT_TRUE(Symlink(outside, contest + "/" + c.link));

    Review review(contest);
    ASSERT_EQ(review.Start(), "");
    const Tree before = Recorded();
    EXPECT_EQ(review.Change(1), c.error);
    EXPECT_EQ(Differences(before, Recorded()),
              c.logRewritten ? std::vector<std::string>{In("q2bb.cbr")} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Table, LinkOutOfTheFolder,
    testing::Values(OutCase{"log_to_a_folder_above", "q2bb.cbr", "a/outside/q2bb.cbr", "File access denied", false},
                    OutCase{"missed_list_to_a_folder_above", "missed/q1ab.err", "a/outside/q1ab.err",
                            "File access denied", true},
                    OutCase{"missed_list_to_the_log_folder", "missed/q1ab.err", "a/b/contest/q1ab.err",
                            "File access denied", true}),
    LabelName());
#endif

} // namespace
