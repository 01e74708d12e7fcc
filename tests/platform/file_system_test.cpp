/*
 * Runs file operations on real temporary folders and checks which error they raise and which
 * existing name they reach when the letter case differs. The mapping from system errors to codes
 * is tested first, then the same codes are provoked by real states of the disk through one
 * parameterized test. The rest covers lookup ignoring case, the folder listing that FolderNames
 * keeps, whose answers must equal those of the plain lookup, and the content and order of file
 * lists. Several expectations depend on the system, so Windows has its own versions of some tests.
 */
#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/safe_rewrite.h"
#include "platform/text_file.h"
#if defined(_WIN32)
#include "platform/win32/errors.h"
#else
#include "platform/posix/errors.h"
#endif
#include "support/systems.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include "support/child_process.h"
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

using namespace std::string_literals;
using platform::IoError;
using testing_support::ReadBytes;
using testing_support::TempFolder;
using Lines = std::vector<std::string>;

// --- Error texts and the errno mapping ----------------------------------------

TEST(IoError, TextsOfTheClassicCodes)
{
    // Codes 2 to 5 have a wording of their own; the other numbers here fall back to "I/O error"
    // and the number.
    const std::pair<int, const char*> table[] = {
        {2, "File not found"}, {3, "Invalid filename"}, {4, "Too many open files"}, {5, "File access denied"},
        {28, "I/O error 28"},  {32, "I/O error 32"},    {104, "I/O error 104"},     {1, "I/O error 1"},
    };
    for (const auto& [code, text] : table) {
        const IoError e(code);
        EXPECT_EQ(e.code(), code);
        EXPECT_STREQ(e.what(), text);
    }
}

TEST(IoError, ListIndexErrorIsItsOwnType)
{
    const platform::ListIndexError e(1);
    EXPECT_STREQ(e.what(), "List index out of bounds (1)");
    EXPECT_EQ(e.index(), 1);
    EXPECT_STREQ(platform::ListIndexError(-1).what(), "List index out of bounds (-1)");
    // Looks at the object through the common base, as a handler would: code that catches IoError
    // does not catch a list index error.
    const std::exception* base = &e;
    EXPECT_EQ(dynamic_cast<const IoError*>(base), nullptr);
}

#if defined(_WIN32)
TEST(IoError, SystemErrorMapping)
{
    // The classic codes are Windows' own; the ways of saying a name is
    // malformed are "Invalid filename", a write-protected disk is "File
    // access denied", and every other number keeps its meaning.
    const struct {
        unsigned long err;
        int code;
        const char* text;
    } table[] = {
        {ERROR_FILE_NOT_FOUND, 2, "File not found"},
        {ERROR_PATH_NOT_FOUND, 3, "Invalid filename"},
        {ERROR_TOO_MANY_OPEN_FILES, 4, "Too many open files"},
        {ERROR_ACCESS_DENIED, 5, "File access denied"},
        {ERROR_INVALID_NAME, 3, "Invalid filename"},
        {ERROR_BAD_PATHNAME, 3, "Invalid filename"},
        {ERROR_FILENAME_EXCED_RANGE, 3, "Invalid filename"},
        {ERROR_DIRECTORY, 3, "Invalid filename"},
        {ERROR_WRITE_PROTECT, 5, "File access denied"},
        {ERROR_SHARING_VIOLATION, 32, "I/O error 32"},
        {ERROR_LOCK_VIOLATION, 33, "I/O error 33"},
        {ERROR_DISK_FULL, 112, "I/O error 112"},
        {ERROR_NOT_READY, 21, "I/O error 21"},
    };
    for (const auto& row : table) {
        // The bare code and the finished exception come from two functions, so each row is put
        // through both to keep them in step.
        EXPECT_EQ(platform::CodeForSystemError(row.err), row.code) << "error " << row.err;
        const IoError e = platform::ErrorForSystemError(row.err);
        EXPECT_EQ(e.code(), row.code) << "error " << row.err;
        EXPECT_STREQ(e.what(), row.text) << "error " << row.err;
    }
}
#else
// The path takes part in the mapping only to split ENOENT: 2 if the folder of the path exists, 3
// if it does not. "relative" has no folder part and counts as a missing file.
TEST(IoError, ErrnoMapping)
{
    TempFolder folder;
    const std::string inFolder = folder / "x";
    // "nofolder" is never made; making it would turn the expected 3 into 2.
    const std::string inMissingFolder = folder / "nofolder/x";
    const struct {
        int err;
        std::string path;
        int code;
    } table[] = {
        {ENOENT, inFolder, 2},    {ENOENT, inMissingFolder, 3}, {ENOENT, "relative", 2},
        {ENOTDIR, inFolder, 3},   {ENAMETOOLONG, inFolder, 3},  {EMFILE, inFolder, 4},
        {ENFILE, inFolder, 4},    {EACCES, inFolder, 5},        {EPERM, inFolder, 5},
        {EROFS, inFolder, 5},     {EISDIR, inFolder, 5},        {ENOSPC, inFolder, 28},
        {EDQUOT, inFolder, EDQUOT}, {EBUSY, inFolder, EBUSY},   {ELOOP, inFolder, ELOOP},
    };
    for (const auto& row : table)
        EXPECT_EQ(platform::CodeForErrno(row.err, row.path), row.code) << "errno " << row.err << " " << row.path;
}

// The text cannot be derived from the code alone. On Linux EIO is 5 and EINTR is 4, the classic
// numbers for "File access denied" and "Too many open files", so an errno outside the mapping must
// bring its plain text along.
TEST(IoError, UnmappedErrnoKeepsTheSystemsNumberInItsText)
{
    TempFolder folder;
    const std::string inFolder = folder / "x";
    // EIO and EINTR share their numbers with classic codes, not their meaning.
    const struct {
        int err;
        const char* text;
    } table[] = {
        {EIO, "I/O error 5"},          {EINTR, "I/O error 4"},     {ENOSPC, "I/O error 28"},
        {ENOENT, "File not found"},    {EACCES, "File access denied"}, {EMFILE, "Too many open files"},
    };
    for (const auto& row : table) {
        const IoError e = platform::ErrorForErrno(row.err, inFolder);
        EXPECT_STREQ(e.what(), row.text) << "errno " << row.err;
    }
    // The number itself is still 5, the same as for a denied access; only the text tells the two
    // apart.
    EXPECT_EQ(platform::ErrorForErrno(EIO, inFolder).code(), EIO);
}
#endif

// --- Errors from real states of the file system ------------------------------

enum class Op { OpenForReading, ReadAll, Rewrite, Erase, ListFiles };

// Gives the operation's part of the test names, so the results must stay distinct and hold only
// letters, digits and underscores.
const char* OpName(Op op)
{
    switch (op) {
    case Op::OpenForReading: return "OpenForReading";
    case Op::ReadAll: return "ReadAll";
    case Op::Rewrite: return "Rewrite";
    case Op::Erase: return "Erase";
    case Op::ListFiles: return "ListFiles";
    }
    // Reached only by a value outside the enum. Without a default label, compilers can warn when a
    // new operation is not handled above.
    return "?";
}

// Throws away what the operations return, since the tests look only at the exception. A new Op
// needs a branch here, or its cases fail with "no error".
void RunOp(Op op, const std::string& path)
{
    switch (op) {
    case Op::OpenForReading: {
        // Local to this branch, so it is destroyed while the exception travels up, before the test
        // counts descriptors.
        platform::TextFileReader reader;
        reader.Open(path);
        return;
    }
    case Op::ReadAll: platform::ReadAllLines(path); return;
    // Writes something other than "OLD", so a rewrite that reached a file it should not have
    // touched shows in the bytes.
    case Op::Rewrite: platform::RewriteTextFile(path, Lines{"NEW"}); return;
    case Op::Erase: platform::EraseFile(path); return;
    case Op::ListFiles: platform::ListFiles(path); return;
    }
}

// The folder holds "log.cbr" ("OLD" CR LF), "sub/" and "ro.cbr" (no write
// bit); each case names a path in it and the error the operation must give.
struct ErrorCase {
    const char* label;
    Op op;
    std::string name; // joined to the folder
    int code;
};

// GoogleTest finds this by its name and argument type and prints the label instead of the raw
// bytes of the struct.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.label << '_' << OpName(c.op); }

class RealErrors : public testing::TestWithParam<ErrorCase> {};

// One body for all the states: build the same folder, run one operation that must fail, then show
// that nothing in the folder changed and nothing stayed open.
TEST_P(RealErrors, RaiseTheirCodeAndLeaveFilesAlone)
{
    const ErrorCase& c = GetParam();
    TempFolder folder;
    folder.Write("log.cbr", "OLD\r\n");
    folder.Write("ro.cbr", "OLD\r\n");
    // On POSIX systems deleting needs write permission on the folder, not on the file, so unlink
    // alone would remove this one. The Erase case expects code 5 all the same.
    ASSERT_EQ(::chmod((folder / "ro.cbr").c_str(), 0444), 0);
    folder.MakeFolder("sub");
    // Taken after the folder is set up and before the operation, so a temporary file left by a
    // failed rewrite shows as a difference.
    const Lines before = testing_support::ListFolder(folder.path());
    const size_t descriptors = testing_support::OpenDescriptors();

    try {
        RunOp(c.op, folder / c.name);
        // Not fatal, so the checks after the handler still run and show what the operation did
        // instead.
        ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
        EXPECT_EQ(e.code(), c.code);
        EXPECT_EQ(e.what(), IoError::TextFor(c.code));
    }
    EXPECT_EQ(testing_support::ListFolder(folder.path()), before);
    EXPECT_EQ(ReadBytes(folder / "log.cbr"), "OLD\r\n");
    EXPECT_EQ(ReadBytes(folder / "ro.cbr"), "OLD\r\n");
    EXPECT_TRUE(testing_support::ListFolder(folder / "sub").empty());
    // Counted once the exception is handled, when the objects inside RunOp are gone. A difference
    // means an error path lost its handle.
    EXPECT_EQ(testing_support::OpenDescriptors(), descriptors) << "descriptor left open";
}

// The part before the NUL is the name of an existing file, so an operation that stopped at the NUL
// would succeed on "log.cbr" instead of failing.
const std::string kNul = "log.cbr\0.junk"s;
// 300 letters and the extension make 304 bytes, above the 255 that common file systems allow for
// one name.
const std::string kLongName = std::string(300, 'n') + ".cbr";

// Rewrite is missing among the "MissingFile" cases because it would create the file and raise
// nothing. "ReadOnlyOtherCase" checks that the write bit is looked up on the file found ignoring
// case, not on the name as typed.
INSTANTIATE_TEST_SUITE_P(
    States, RealErrors,
    testing::Values(ErrorCase{"MissingFile", Op::OpenForReading, "none.cbr", 2},
                    ErrorCase{"MissingFile", Op::ReadAll, "none.cbr", 2},
                    ErrorCase{"MissingFile", Op::Erase, "none.cbr", 2},
                    ErrorCase{"MissingFolder", Op::OpenForReading, "missed/q1ab.err", 3},
                    ErrorCase{"MissingFolder", Op::Rewrite, "missed/q1ab.err", 3},
                    ErrorCase{"MissingFolder", Op::Erase, "missed/q1ab.err", 3},
                    ErrorCase{"MissingFolder", Op::ListFiles, "missed", 3},
                    ErrorCase{"MissingFolders", Op::Rewrite, "a/b/c.cbr", 3},
                    ErrorCase{"FileAsFolder", Op::OpenForReading, "log.cbr/x", 3},
                    ErrorCase{"FileAsFolder", Op::Rewrite, "log.cbr/x", 3},
                    ErrorCase{"FileAsFolder", Op::Erase, "log.cbr/x", 3},
                    ErrorCase{"ReadOnly", Op::Rewrite, "ro.cbr", 5},
                    ErrorCase{"ReadOnlyOtherCase", Op::Rewrite, "RO.CBR", 5},
                    ErrorCase{"ReadOnly", Op::Erase, "ro.cbr", 5},
                    ErrorCase{"Folder", Op::OpenForReading, "sub", 5},
                    ErrorCase{"Folder", Op::Rewrite, "sub", 5},
                    ErrorCase{"Folder", Op::Erase, "sub", 5},
                    ErrorCase{"NulByte", Op::OpenForReading, kNul, 3},
                    ErrorCase{"NulByte", Op::ReadAll, kNul, 3},
                    ErrorCase{"NulByte", Op::Rewrite, kNul, 3},
                    ErrorCase{"NulByte", Op::Erase, kNul, 3},
                    ErrorCase{"NulByte", Op::ListFiles, "sub\0x"s, 3},
                    ErrorCase{"NameTooLong", Op::OpenForReading, kLongName, 3},
                    ErrorCase{"NameTooLong", Op::Rewrite, kLongName, 3}),
    [](const testing::TestParamInfo<ErrorCase>& info) {
        // Labels repeat across operations, and GoogleTest demands unique names, so both parts are
        // needed: "MissingFile_ReadAll", "MissingFile_Erase".
        return std::string(info.param.label) + "_" + OpName(info.param.op);
    });

TEST(RealErrors, NulByteIsNeverCutShort)
{
    TempFolder folder;
    folder.Write("log.cbr", "OLD");
    EXPECT_TRUE(platform::FileExists(folder / "log.cbr"));
    EXPECT_FALSE(platform::FileExists(folder / kNul));
    // A NUL at the very end counts too, although the name looks the same when printed.
    EXPECT_FALSE(platform::FileExists(folder / "log.cbr\0"s));
}

#if defined(_WIN32)
TEST(RealErrors, TooManyOpenFiles)
{
    GTEST_SKIP() << "Windows has no limit of open handles that a process could lower for a test";
}
#else
TEST(RealErrors, TooManyOpenFiles)
{
    TempFolder folder;
    const std::string path = folder.Write("log.cbr", "A\r\n");
    // The limit applies to a whole process, so it is lowered in a child and the test runner keeps
    // its own. The child's result comes back as a number, explained in the message at the end.
    const int code = testing_support::RunInChild([&] {
        // One error raised before the limit: the sanitizers' type check of
        // the first IoError needs a descriptor of its own, and would find
        // none once the limit is reached.
        try {
            platform::TextFileReader().Open(folder / "none");
        } catch (const IoError&) {
        }
        // Soft and hard limit are both 32, so the 64 attempts below must run out whatever the
        // child already has open.
        const rlimit limit{32, 32};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
            return 10;
        // Keeps the readers alive, and with them their descriptors; a reader local to the loop
        // would give its descriptor back on each pass.
        std::vector<std::unique_ptr<platform::TextFileReader>> readers;
        try {
            for (int i = 0; i < 64; ++i) {
                readers.push_back(std::make_unique<platform::TextFileReader>());
                readers.back()->Open(path);
            }
        } catch (const IoError& e) {
            if (e.code() != 4 || std::string(e.what()) != "Too many open files")
                return 12;
            // Once a reader lets go, opening works again.
            readers.front()->Close();
            platform::TextFileReader again;
            again.Open(path);
            return again.ReadLine() == "A" ? 0 : 13;
        }
        // Reached only when all 64 opens succeeded.
        return 11;
    });
    EXPECT_EQ(code, 0) << "10 setrlimit, 11 no error, 12 wrong error, 13 no recovery";
}
#endif

// --- Names looked up ignoring letter case ------------------------------------

TEST(CaseInsensitiveLookup, ExactNameFirstThenFirstInByteOrder)
{
    SKIP_ON_WINDOWS(kNoCaseTwins);
    TempFolder folder;
    folder.Write("log.cbr", "lower");
    folder.Write("Log.cbr", "mixed");
    folder.Write("LOG.cbr", "upper");
    EXPECT_EQ(platform::ResolvePath(folder / "log.cbr"), folder / "log.cbr");
    EXPECT_EQ(platform::ResolvePath(folder / "Log.cbr"), folder / "Log.cbr");
    // No name matches exactly, so the smallest in byte order wins. Capitals come before small
    // letters: "LOG.cbr" is below "Log.cbr" because 'O' is 0x4F and 'o' is 0x6F.
    EXPECT_EQ(platform::ResolvePath(folder / "lOG.CBR"), folder / "LOG.cbr");
    // Reading goes by the same rule as ResolvePath, so the content shows which of the three files
    // was opened.
    EXPECT_EQ(platform::ReadAllLines(folder / "LoG.CbR"), Lines{"upper"});
    EXPECT_EQ(platform::ReadAllLines(folder / "Log.cbr"), Lines{"mixed"});
}

TEST(CaseInsensitiveLookup, FolderPartsToo)
{
    TempFolder folder;
    folder.Write("MISSED/Q1AB.ERR", "Q2BB\r\n");
    folder.Write("Logs/Sub/q2bb.cbr", "X");
    const std::string wanted = folder / "missed/q1ab.err";

    EXPECT_EQ(platform::ResolvePath(wanted), folder / "MISSED/Q1AB.ERR");
    EXPECT_TRUE(platform::FileExists(wanted));
    EXPECT_TRUE(platform::FileExists(folder / "LOGS/SUB/Q2BB.CBR"));
    EXPECT_FALSE(platform::FileExists(folder / "missed")); // a folder is no file
    EXPECT_FALSE(platform::FileExists(folder / "missed/q1ac.err"));

    platform::TextFileReader reader;
    reader.Open(wanted);
    // Path gives the name found on disk, not the one asked for.
    EXPECT_EQ(reader.Path(), folder / "MISSED/Q1AB.ERR");
    EXPECT_EQ(reader.ReadLine(), "Q2BB");
    reader.Close();

    // What cannot be found in any case is kept as written, so the error
    // tells a missing file from a missing folder.
    EXPECT_EQ(platform::ResolvePath(folder / "missed/q1ac.err"), folder / "MISSED/q1ac.err");
    EXPECT_EQ(platform::ResolvePath(folder / "gone/Q1AB.ERR"), folder / "gone/Q1AB.ERR");
    try {
        reader.Open(folder / "missed/q1ac.err");
        ADD_FAILURE();
    } catch (const IoError& e) {
        // 2 and not 3, because the folder was found in another case.
        EXPECT_EQ(e.code(), 2);
    }

    // Writing and deleting reach the existing file and make no second one.
    platform::RewriteTextFile(folder / "missed/Q1ab.Err", Lines{"Q3CC"});
    // One name in the list, spelled as before: a rewrite under another case keeps the existing
    // spelling.
    EXPECT_EQ(testing_support::ListFolder(folder / "MISSED"), Lines{"Q1AB.ERR"});
    EXPECT_EQ(ReadBytes(folder / "MISSED/Q1AB.ERR"), "Q3CC\r\n");
    platform::EraseFile(folder / "missed/q1ab.err");
    EXPECT_TRUE(testing_support::ListFolder(folder / "MISSED").empty());
}

TEST(CaseInsensitiveLookup, RootJoinedGivesDoubleSlashThatWorks)
{
    // JoinPath puts a separator between its parts without looking at how the first one ends. POSIX
    // leaves two leading slashes open to the system; Linux reads them as one.
    EXPECT_EQ(platform::JoinPath("/", "tmp"), "//tmp");
    EXPECT_EQ(platform::JoinPath("/a", "b.cbr"), "/a/b.cbr");
    TempFolder folder;
    folder.Write("Log.cbr", "A\r\nB");
#if defined(_WIN32)
    // A drive's root ("C:\") keeps its separator; joined, it is doubled.
    ASSERT_EQ(folder.path().substr(1, 2), ":\\");
    const std::string viaRoot = platform::JoinPath(folder.path().substr(0, 3), folder.path().substr(3) + "/log.cbr");
#else
    ASSERT_EQ(folder.path()[0], '/');
    // Takes off the leading slash and joins it on again, which gives "//" before the rest. The
    // name also differs in case, so the lookup has to walk the doubled slash part by part.
    const std::string viaRoot = platform::JoinPath("/", folder.path().substr(1) + "/log.cbr");
#endif
    EXPECT_TRUE(platform::FileExists(viaRoot));
    EXPECT_EQ(platform::ReadAllLines(viaRoot), (Lines{"A", "B"}));
}

#if !defined(_WIN32)
// Sets a folder's modification time an hour back, as for a folder nobody has
// touched for a while: a listing of it is kept.
void Settle(const std::string& folder)
{
    timespec now {};
    ASSERT_EQ(::clock_gettime(CLOCK_REALTIME, &now), 0);
    // The first entry is the access time, the second the modification time; 3600 seconds make the
    // hour.
    const timespec times[2] = {now, {now.tv_sec - 3600, 0}};
    // A fatal check returns only from this helper; the calling test goes on.
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
}

// Compares the kept listing with the plain lookup over names chosen to be awkward: case twins,
// folders that look like logs, and links within the folder, out of it and to nothing.
TEST(FolderNames, AnswersAsThePlainLookupFromOneListing)
{
    // Made first so that links in the other folder can point to a file that its listing does not
    // hold.
    TempFolder outside;
    outside.Write("far.cbr", "far");
    TempFolder folder;
    folder.Write("Q1AA.cbr", "x");
    folder.Write("q1aa.CBR", "x");
    folder.Write("q1AA.log", "x");
    folder.Write("Q2BB.CBR", "x");
    folder.MakeFolder("Q3CC.cbr"); // a folder hides no log
    folder.Write("q3cc.Cbr", "x");
    folder.MakeFolder("Q4DD.cbr");
    folder.Write("q4dd.LOG", "x");
    ASSERT_EQ(::symlink((outside / "far.cbr").c_str(), (folder / "Q5EE.cbr").c_str()), 0); // out of the folder
    folder.Write("q5ee.cbr", "x");
    ASSERT_EQ(::symlink((outside / "far.cbr").c_str(), (folder / "Q6FF.cbr").c_str()), 0);
    ASSERT_EQ(::symlink("Q2BB.CBR", (folder / "q7gg.cbr").c_str()), 0);
    ASSERT_EQ(::symlink("gone.cbr", (folder / "Q8HH.cbr").c_str()), 0); // dangling
    folder.Write("Q8hh.cbr", "x");
    // Has to follow the last change: each new entry renews the folder's time, and a listing of a
    // freshly changed folder is not kept, which would break the count of 1 below.
    Settle(folder.path());

    platform::FolderNames names;
    // Fifteen stems and four endings make 60 names, among them "." and the empty name, which no
    // listed file can match.
    for (const char* call : {"Q1AA", "q1aa", "Q1aa", "Q2BB", "q2bb", "Q3CC", "q3cc", "Q4DD", "Q5EE", "Q6FF", "Q7GG",
                             "Q8HH", "Q9ZZ", ".", ""}) {
        for (const char* extension : {".cbr", ".log", ".CBR", ""}) {
            const std::string name = std::string(call) + extension;
            SCOPED_TRACE(name);
            EXPECT_EQ(names.FindFile(folder.path(), name), platform::FindFile(platform::JoinPath(folder.path(), name)));
            EXPECT_EQ(names.ResolvePath(folder.path(), name), platform::ResolvePath(platform::JoinPath(folder.path(), name)));
        }
    }
    // A few chosen by the rules, so that both sides cannot be wrong alike.
    EXPECT_EQ(names.FindFile(folder.path(), "Q1AA.cbr"), folder / "Q1AA.cbr");
    // "Q1aa.cbr" is not there as typed. Of its twins "Q1AA.cbr" and "q1aa.CBR" the first is taken,
    // as 'Q' (0x51) is below 'q' (0x71).
    EXPECT_EQ(names.FindFile(folder.path(), "Q1aa.cbr"), folder / "Q1AA.cbr");
    // The exact name is a folder, so the search goes on to a file in another case.
    EXPECT_EQ(names.FindFile(folder.path(), "Q3CC.cbr"), folder / "q3cc.Cbr");
    EXPECT_EQ(names.FindFile(folder.path(), "Q4DD.cbr"), std::nullopt);
    EXPECT_EQ(names.ResolvePath(folder.path(), "Q4DD.log"), folder / "q4dd.LOG");
    // The exact name is a link out of the folder, and the ordinary file in another case is
    // preferred to it.
    EXPECT_EQ(names.FindFile(folder.path(), "Q5EE.cbr"), folder / "q5ee.cbr");
    // With no such file beside it, the link out of the folder is given after all.
    EXPECT_EQ(names.FindFile(folder.path(), "Q6FF.cbr"), folder / "Q6FF.cbr");
    // ResolvePath has an answer even when nothing matches: the name as asked, ready for creating
    // the file or raising the error. FindFile gives nullopt instead.
    EXPECT_EQ(names.ResolvePath(folder.path(), "Q9ZZ.log"), folder / "Q9ZZ.log");
    EXPECT_TRUE(names.Absent(folder.path(), "Q9ZZ.log"));
    EXPECT_FALSE(names.Absent(folder.path(), "q1AA.LOG"));
    EXPECT_FALSE(names.Absent(folder.path(), "q4dd.cbr")); // a folder of that name is there
    EXPECT_FALSE(names.Absent(folder.path(), std::string(300, 'q') + ".log")); // too long, not missing
    // Every lookup so far was answered from one reading of the folder.
    EXPECT_EQ(names.Listings(), 1);

    // Names the listing does not cover go to the plain lookup.
    folder.Write("Sub/Q1AA.cbr", "x");
    EXPECT_EQ(names.FindFile(folder.path(), "sub/q1aa.cbr"), folder / "Sub/Q1AA.cbr");
    EXPECT_EQ(names.FindFile(folder / "SUB", "q1aa.cbr"), folder / "Sub/Q1AA.cbr");
    EXPECT_EQ(names.FindFile(folder / "none", "q1aa.cbr"), std::nullopt);
    // "q1aa.cbr" would be found if the name were cut at the NUL.
    EXPECT_EQ(names.FindFile(folder.path(), "q1aa.cbr"s + '\0'), std::nullopt);
}

// Follows the count of listings through a series of changes, which shows both that a change is
// noticed and that an unchanged folder is not read again.
TEST(FolderNames, ListsAgainOnceTheFolderChanged)
{
    TempFolder folder;
    folder.Write("Q1aa.cbr", "x");
    Settle(folder.path());
    platform::FolderNames names;
    EXPECT_EQ(names.FindFile(folder.path(), "q2bb.cbr"), std::nullopt);
    EXPECT_EQ(names.ResolvePath(folder.path(), "q2bb.log"), folder / "q2bb.log");
    EXPECT_EQ(names.FindFile(folder.path(), "q1aa.cbr"), folder / "Q1aa.cbr");
    // Misses are answered from the listing as well: two misses and a hit cost one reading.
    EXPECT_EQ(names.Listings(), 1);

    // A log added during the review is found at the next lookup.
    folder.Write("Q2BB.CBR", "x");
    folder.Write("Q2BB.LOG", "x");
    Settle(folder.path());
    EXPECT_EQ(names.FindFile(folder.path(), "q2bb.cbr"), folder / "Q2BB.CBR");
    EXPECT_EQ(names.ResolvePath(folder.path(), "q2bb.log"), folder / "Q2BB.LOG");
    EXPECT_FALSE(names.Absent(folder.path(), "q2bb.log"));
    // The first lookup after the change reads the folder again, and the next two share that
    // reading.
    EXPECT_EQ(names.Listings(), 2);

    // One that sorts before the name found is taken from then on; one
    // removed is no longer given.
    folder.Write("Q1AA.cbr", "x");
    ASSERT_EQ(::unlink((folder / "Q2BB.CBR").c_str()), 0);
    Settle(folder.path());
    // "Q1aa.cbr" is still there, but the new twin comes first in byte order: 'A' is 0x41, 'a' is
    // 0x61.
    EXPECT_EQ(names.FindFile(folder.path(), "q1aa.cbr"), folder / "Q1AA.cbr");
    EXPECT_EQ(names.FindFile(folder.path(), "q2bb.cbr"), std::nullopt);
    EXPECT_EQ(names.Listings(), 3);

    // Another folder, then back: each listed for itself.
    TempFolder other;
    other.Write("q1aa.CBR", "x");
    Settle(other.path());
    EXPECT_EQ(names.FindFile(other.path(), "Q1AA.cbr"), other / "q1aa.CBR");
    EXPECT_EQ(names.FindFile(folder.path(), "q1aa.cbr"), folder / "Q1AA.cbr");
    // Three before, one for the other folder and one more on coming back: only the last folder's
    // listing is kept.
    EXPECT_EQ(names.Listings(), 5);
    names.Forget();
    EXPECT_EQ(names.FindFile(folder.path(), "q1aa.cbr"), folder / "Q1AA.cbr");
    // The folder did not change, so the extra reading is due to Forget alone.
    EXPECT_EQ(names.Listings(), 6);

    // A folder changed just now may change again within the same tick of
    // its clock unseen: that listing answers its own lookup only.
    folder.Write("Q3cc.cbr", "x");
    // No Settle before this lookup, so its listing, the seventh, is not kept.
    EXPECT_EQ(names.FindFile(folder.path(), "q3cc.cbr"), folder / "Q3cc.cbr");
    folder.Write("Q3CC.cbr", "x");
    // Needs the eighth reading: the listing before it held only "Q3cc.cbr", and the new twin sorts
    // ahead of that.
    EXPECT_EQ(names.FindFile(folder.path(), "q3cc.cbr"), folder / "Q3CC.cbr");
    EXPECT_EQ(names.Listings(), 8);
}
#endif

// --- File lists ----------------------------------------------------------------

#if defined(_WIN32)
TEST(ListFiles, OrdinaryFilesOrderedIgnoringCase)
{
    TempFolder folder;
    for (const char* name : {"b.log", "A.cbr", "alpha", "c.CBR", "Zeta", ".hidden.cbr", "_x.log", "\xB9\xE6.cbr",
                             "1.log", "attribute.cbr", "system.cbr"})
        folder.Write(name, "x");
    folder.MakeFolder("sub.cbr");
    ASSERT_TRUE(::SetFileAttributesW(testing_support::FsPath(folder / "attribute.cbr").c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(::SetFileAttributesW(testing_support::FsPath(folder / "system.cbr").c_str(), FILE_ATTRIBUTE_SYSTEM));

    // Hidden files (by name or by attribute), system files and folders are
    // left out; names come back in code page 1250 ("\xB9\xE6" is a-ogonek,
    // c-acute), after every ASCII letter.
    EXPECT_EQ(platform::ListFiles(folder.path()),
              (Lines{"1.log", "_x.log", "A.cbr", "alpha", "b.log", "c.CBR", "Zeta", "\xB9\xE6.cbr"}));
    // A name as the list gives it can be passed straight back to open the file.
    EXPECT_EQ(platform::ReadAllLines(folder / "\xB9\xE6.cbr"), Lines{"x"});
    folder.Write("Logs/Q1AA.CBR", "x");
    EXPECT_EQ(platform::ListFiles(folder / "logs"), Lines{"Q1AA.CBR"});
    // Named like a log but a folder: it can be listed itself, and an empty folder gives an empty
    // list, not an error.
    EXPECT_TRUE(platform::ListFiles(folder / "sub.cbr").empty());
}
#else
TEST(ListFiles, OrdinaryFilesOrderedIgnoringCase)
{
    TempFolder folder;
    for (const char* name : {"b.log", "A.cbr", "a.cbr", "alpha", "c.CBR", "Zeta", ".hidden.cbr", "_x.log",
                             "\xB9\xE6.cbr", "1.log"})
        folder.Write(name, "x");
    folder.MakeFolder("sub.cbr");
    folder.MakeFolder(".hiddenfolder");
    // The target is relative to the folder that holds the link. A link to a file is listed under
    // its own name.
    ASSERT_EQ(::symlink("A.cbr", (folder / "link.log").c_str()), 0);
    ASSERT_EQ(::symlink("sub.cbr", (folder / "dirlink.log").c_str()), 0);

    // Hidden files, folders and links to folders are left out; names are
    // the system's bytes. "_" (0x5F) comes before every letter once case is
    // ignored; bytes from 0x80 up come after them.
    EXPECT_EQ(platform::ListFiles(folder.path()), (Lines{"1.log", "_x.log", "A.cbr", "a.cbr", "alpha", "b.log", "c.CBR", "link.log", "Zeta",
                          "\xB9\xE6.cbr"}));
    // The folder itself is found ignoring case as well.
    folder.Write("Logs/Q1AA.CBR", "x");
    EXPECT_EQ(platform::ListFiles(folder / "logs"), Lines{"Q1AA.CBR"});
    // An empty folder gives an empty list, while a missing one raises code 3.
    EXPECT_TRUE(platform::ListFiles(folder / "sub.cbr").empty());
}
#endif

// The order has to be strict and total over different names, or sorted lists would depend on the
// order in which the system returns them.
TEST(ListFiles, OrderIgnoringCase)
{
    using platform::LessIgnoringAsciiCase;
    EXPECT_TRUE(LessIgnoringAsciiCase("a", "B"));
    EXPECT_TRUE(LessIgnoringAsciiCase("B", "c"));
    EXPECT_TRUE(LessIgnoringAsciiCase("A", "a")); // byte order breaks the tie
    EXPECT_FALSE(LessIgnoringAsciiCase("a", "A"));
    // Equal up to the end of the shorter text, so the shorter one comes first; the tie-break by
    // bytes is not reached.
    EXPECT_TRUE(LessIgnoringAsciiCase("ab", "ABC"));
    // Bytes are compared as unsigned: 0xB9 is 185, above 'z' at 122. As a signed char it would be
    // -71 and sort first.
    EXPECT_TRUE(LessIgnoringAsciiCase("z", "\xB9"));
    EXPECT_TRUE(LessIgnoringAsciiCase("\xC6", "\xE6")); // no case outside ASCII
    // A text is not less than itself, which std::sort demands of its comparison.
    EXPECT_FALSE(LessIgnoringAsciiCase("x", "x"));
    EXPECT_TRUE(platform::EqualsIgnoringAsciiCase("Q2bb/P", "q2BB/p"));
    // The two bytes are a capital and its small letter in code page 1250, but only A to Z are
    // folded.
    EXPECT_FALSE(platform::EqualsIgnoringAsciiCase("\xC6", "\xE6"));
    EXPECT_FALSE(platform::EqualsIgnoringAsciiCase("ab", "abc"));
}

} // namespace
