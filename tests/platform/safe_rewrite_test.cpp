/*
 * Runs RewriteTextFile on real files in a temporary folder and checks that a rewrite either puts
 * the whole new content in place or fails with the expected code and leaves the old file as it
 * was. Failures come from faults armed through platform::fault, a line source that throws, a full
 * tmpfs, readers holding the file open and rights tried from a child process. The tests then
 * compare bytes, modes, links and folder listings, so a leftover temporary file shows as well. An
 * armed fault outlives the call it hits, so the fixtures that may arm one clear it in TearDown.
 * Windows and POSIX have separate bodies for several tests, and some of the Windows ones only
 * report a skip.
 */
#include "platform/file_snapshot.h"
#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/safe_rewrite.h"
#include "platform/text_file.h"
#include "support/systems.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include "support/child_process.h"
#include <sys/mount.h>
#endif

namespace {

using namespace std::string_literals;
using platform::IoError;
using platform::RewriteTextFile;
using platform::fault::Step;
using testing_support::CrLf;
using testing_support::ListFolder;
using testing_support::OpenDescriptors;
using testing_support::ReadBytes;
using testing_support::TempFolder;
using Lines = std::vector<std::string>;
using namespace system_errors;

#if !defined(_WIN32)
// Uses lstat, so a symbolic link is described itself and not its target; the S_ISLNK checks depend
// on that. The return type needs the word struct because the function stat hides the type of the
// same name.
struct stat StatOf(const std::string& path)
{
    // Zeroed first, so that after a failed lstat, which is only a non-fatal failure here, the
    // caller compares zeros and not leftover memory.
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}
#endif

// Names in the folder that look like a temporary file of the rewrite.
Lines TemporaryFiles(const std::string& folder)
{
    Lines found;
    // With a start position of 0, rfind can match only at the beginning of the name, which makes
    // this a test for the prefix.
    for (const auto& name : ListFolder(folder))
        if (name.rfind(platform::kTemporaryPrefix, 0) == 0)
            found.push_back(name);
    return found;
}

// The code of the I/O error the call raises, 0 when it raises none.
template <typename F> int ErrorCodeOf(F&& call)
{
    // Only IoError is turned into a code. Any other exception passes through and fails the test,
    // so it cannot be mistaken for a 0.
    try {
        call();
    } catch (const IoError& e) {
        return e.code();
    }
    return 0;
}

// Each test gets a new fixture object and with it a folder of its own, so listings of the folder
// can be compared with exact lists.
class SafeRewrite : public testing::Test {
protected:
    // Runs after a failed ASSERT too, so a fault armed by one test cannot strike the next one in
    // the same process.
    void TearDown() override { platform::fault::ClearRewriteFault(); }
    TempFolder folder;
};

// --- What is written -----------------------------------------------------------

TEST_F(SafeRewrite, WritesEveryLineFollowedByCrLf)
{
    // No lines give an empty file, while one empty line gives two bytes. The last row shows that a
    // lone LF, a NUL, high bytes and Ctrl-Z inside a line go out unchanged. Its literals need the
    // s suffix: without it the string would end at the NUL, and "\0\xB9\xFF" would be empty
    // instead of three bytes long.
    const std::vector<std::pair<Lines, std::string>> table = {
        {{}, ""},
        {{""}, "\r\n"},
        {{"", ""}, "\r\n\r\n"},
        {{"A", "B"}, "A\r\nB\r\n"},
        {{"x\ny", "\0\xB9\xFF"s, "\x1A"}, "x\ny\r\n\0\xB9\xFF\r\n\x1A\r\n"s},
    };
    for (const auto& [lines, bytes] : table) {
        // At 28 bytes the old content is longer than any result in the table (the longest has 13),
        // so a tail left from it would show in the comparison.
        const std::string old = folder.Write("old.cbr", "OLD CONTENT THAT IS LONGER\r\n");
        RewriteTextFile(old, lines);
        EXPECT_EQ(ReadBytes(old), bytes);
        const std::string fresh = folder / "new.cbr";
        // Removes the file the previous row made, so that each row tests the making of a new file.
        // In the first round there is nothing to remove, and the result is ignored.
        std::remove(fresh.c_str());
        RewriteTextFile(fresh, lines);
        EXPECT_EQ(ReadBytes(fresh), bytes);
    }
    EXPECT_TRUE(TemporaryFiles(folder.path()).empty());
}

TEST_F(SafeRewrite, LargeFileWrittenWholeAndReadBack)
{
    Lines lines;
    lines.push_back(std::string(3 * 1024 * 1024 + 5, 'L')); // beyond any write buffer
    for (int i = 0; i < 100000; ++i)
        lines.push_back("QSO: 14035 CW 2007-08-05 0702 Q1AA 599 001 Q2BB 599 " + std::to_string(i));
    // With its CR LF this line takes exactly 1 MiB (1048574 + 2 bytes).
    lines.push_back(std::string(1024 * 1024 - 2, 'M'));
    lines.push_back("END");
    const std::string path = folder.Write("big.cbr", "old");
    // This form asks for each line by index and gets a view. The views point into lines, which
    // outlives the call.
    RewriteTextFile(path, lines.size(), [&](size_t i) { return std::string_view(lines[i]); });
    // EXPECT_TRUE on the comparison, because EXPECT_EQ would print megabytes of content on a
    // mismatch.
    EXPECT_TRUE(ReadBytes(path) == CrLf(lines));
    EXPECT_TRUE(platform::ReadAllLines(path) == lines);
}

// --- Failures leave the old file -----------------------------------------------

struct FaultCase {
    const char* label;
    Step step;
    // Output let through before a Write fault strikes; the Flush and Rename cases leave it 0.
    size_t afterBytes;
    int error;
    // What the IoError must carry. It equals error in every case but FlushAccess, where
    // kAccessDenied has to arrive as 5.
    int code;
};

// GoogleTest finds this by the argument's namespace, so it must stay beside FaultCase. Failure
// messages then show the label instead of the raw bytes of the struct.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.label; }

// Value-parameterized tests need a TestWithParam base, so this fixture is separate from
// SafeRewrite and clears the fault itself.
class InjectedFault : public testing::TestWithParam<FaultCase> {
protected:
    void TearDown() override { platform::fault::ClearRewriteFault(); }
};

// One armed fault has to stop two rewrites, of an existing file and of a new one. Once it is
// cleared, the same rewrite must succeed, which shows that the failures left nothing behind that
// blocks a later one.
TEST_P(InjectedFault, LeavesTheOldFileByteForByteAndNoTemporaryFile)
{
    const FaultCase& c = GetParam();
    TempFolder folder;
    std::string oldBytes;
    for (int i = 0; i < 5000; ++i)
        oldBytes += "QSO: 14035 CW 2007-08-05 0702 Q1AA 599 001 Q2BB 599 010 ###  ????\r\n";
    // A Ctrl-Z and a last line without a line end: a file that was read as lines and written back
    // would not keep these bytes.
    oldBytes += "\x1A tail";
    const std::string path = folder.Write("q2bb.cbr", oldBytes);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    // Taken after the chmod, the last change the test itself makes to the file, so any later
    // difference comes from the rewrite.
    const platform::FileStamp before = platform::StampOf(path);

    // With CR LF the output is 40000 * 101 = 4040000 bytes, so even the latest fault, after
    // 3999999 bytes, falls inside it.
    Lines lines(40000, std::string(99, 'n')); // 4 MB: several write chunks
    // Counted before both failing calls, so a descriptor leaked by either one shows in the later
    // comparison.
    const size_t descriptors = OpenDescriptors();
    platform::fault::InjectRewriteFault({c.step, c.afterBytes, c.error});
    EXPECT_EQ(ErrorCodeOf([&] { RewriteTextFile(path, lines); }), c.code);
    EXPECT_EQ(ErrorCodeOf([&] { RewriteTextFile(folder / "fresh.cbr", lines); }), c.code);
    EXPECT_EQ(OpenDescriptors(), descriptors);

    EXPECT_TRUE(ReadBytes(path) == oldBytes);
    EXPECT_TRUE(platform::StampOf(path) == before); // the same file, untouched
#if !defined(_WIN32)
    // The mask 07777 drops the file type bits and keeps the permission, set-id and sticky bits.
    EXPECT_EQ(StatOf(path).st_mode & 07777, 0640u);
#endif
    EXPECT_EQ(ListFolder(folder.path()), Lines{"q2bb.cbr"}); // no temporary, no fresh file

    platform::fault::ClearRewriteFault();
    RewriteTextFile(path, lines);
    EXPECT_TRUE(ReadBytes(path) == CrLf(lines));
    EXPECT_EQ(ListFolder(folder.path()), Lines{"q2bb.cbr"});
}

// The Write cases run from a failure with nothing written, through one at 1572864 bytes, to one
// shortly before the end. The lambda makes the label part of the test's name, so labels must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Steps, InjectedFault,
    testing::Values(FaultCase{"WriteAtOnce", Step::Write, 0, kDiskFull, kDiskFull},
                    FaultCase{"WriteAfter10Bytes", Step::Write, 10, kDiskFull, kDiskFull},
                    FaultCase{"WriteInSecondChunk", Step::Write, 1536 * 1024, kQuota, kQuota},
                    FaultCase{"WriteNearTheEnd", Step::Write, 4000000 - 1, kDiskFull, kDiskFull},
                    FaultCase{"Flush", Step::Flush, 0, kDiskFull, kDiskFull},
                    FaultCase{"FlushAccess", Step::Flush, 0, kAccessDenied, 5},
                    FaultCase{"Rename", Step::Rename, 0, kOtherDevice, kOtherDevice},
                    FaultCase{"RenameBusy", Step::Rename, 0, kBusy, kBusy}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.label); });

// The lines may come from a list whose reading fails part way.
TEST_F(SafeRewrite, FailureOfTheLineSourceLeavesTheOldFile)
{
    const std::string path = folder.Write("q2bb.cbr", "OLD\r\n");
    const size_t descriptors = OpenDescriptors();
    EXPECT_THROW(RewriteTextFile(path, 5,
                                 [](size_t i) -> std::string_view {
                                     if (i == 3)
                                         throw platform::ListIndexError(int(i));
                                     return "LINE";
                                 }),
                 platform::ListIndexError);
    EXPECT_EQ(ReadBytes(path), "OLD\r\n");
    EXPECT_EQ(ListFolder(folder.path()), Lines{"q2bb.cbr"});
    EXPECT_EQ(OpenDescriptors(), descriptors);
}

TEST_F(SafeRewrite, ReadOnlyAndSharingAreCheckedBeforeAnythingIsWritten)
{
    const std::string ro = folder.Write("ro.cbr", "RO\r\n");
    // The test does not skip under root, whom the system lets write in spite of mode 0444, so the
    // refusal has to come from the file's mode and not from a failed open.
    ASSERT_EQ(::chmod(ro.c_str(), 0444), 0);
    const std::string held = folder.Write("held.cbr", "HELD\r\n");
    platform::TextFileReader reader;
    // The reader stays open to the end of the test; its hold on the file is what the 32 below
    // answers.
    reader.Open(held);

    // Armed as a tripwire: had either rewrite got as far as writing, it would report kDiskFull.
    // Codes 5 and 32 therefore show that the checks come first.
    platform::fault::InjectRewriteFault({Step::Write, 0, kDiskFull});
    EXPECT_EQ(ErrorCodeOf([&] { RewriteTextFile(ro, Lines{"x"}); }), 5);
    EXPECT_EQ(ErrorCodeOf([&] { RewriteTextFile(held, Lines{"x"}); }), 32);
    EXPECT_EQ(ReadBytes(ro), "RO\r\n");
    EXPECT_EQ(ReadBytes(held), "HELD\r\n");
    EXPECT_TRUE(TemporaryFiles(folder.path()).empty());
}

#if defined(_WIN32)
TEST_F(SafeRewrite, FullDiskIsIoError28AndKeepsTheOldFile)
{
    GTEST_SKIP() << "no small disk to fill: mounting a tmpfs is POSIX's (the disk-full path is covered by the "
                    "injected faults)";
}

// --- What the file keeps -------------------------------------------------------

// The old file's attributes carry over to the new content, and a new file
// does not keep the hidden attribute of the temporary file it was written to.
TEST_F(SafeRewrite, KeepsTheFileAttributesAndMakesNoHiddenFile)
{
    for (const DWORD attributes : {DWORD(FILE_ATTRIBUTE_ARCHIVE), DWORD(FILE_ATTRIBUTE_HIDDEN),
                                   DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)}) {
        const std::string path = folder.Write("log.cbr", "OLD\r\n");
        const std::wstring wide = testing_support::FsPath(path).wstring();
        ASSERT_TRUE(::SetFileAttributesW(wide.c_str(), attributes));
        RewriteTextFile(path, Lines{"NEW"});
        // The archive bit is left out on both sides because Windows sets it by itself when a file
        // is written. In the first case that leaves 0, so no other attribute may appear.
        EXPECT_EQ(::GetFileAttributesW(wide.c_str()) & ~DWORD(FILE_ATTRIBUTE_ARCHIVE),
                  attributes & ~DWORD(FILE_ATTRIBUTE_ARCHIVE))
            << attributes;
        EXPECT_EQ(ReadBytes(path), "NEW\r\n");
        ::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
        std::remove(path.c_str());
    }
    const std::string fresh = folder / "fresh.cbr";
    RewriteTextFile(fresh, Lines{"A"});
    const DWORD attributes = ::GetFileAttributesW(testing_support::FsPath(fresh).c_str());
    // A failed query returns a value with every bit set, so a missing file fails this check too.
    EXPECT_EQ(attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY), 0u);
    EXPECT_EQ(platform::ListFiles(folder.path()), Lines{"fresh.cbr"});
}

TEST_F(SafeRewrite, SymbolicLinkIsRewrittenAtItsTargetAndStays)
{
    GTEST_SKIP() << "symbolic links need a privilege on Windows that a test cannot count on";
}
#else
// A real full disk: a small tmpfs, where root may mount one.
TEST_F(SafeRewrite, FullDiskIsIoError28AndKeepsTheOldFile)
{
    const std::string disk = folder.MakeFolder("disk");
    // Mounting needs privileges, so an ordinary user's run ends here as skipped.
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    // Unmounts however the test is left, and before the fixture's folder is destroyed, since
    // locals of the body go first. It is declared after the mount has succeeded, so it undoes only
    // a mount that was made. MNT_DETACH takes the disk out of the tree even if something on it is
    // still in use.
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{disk};

    // 100 lines of 57 bytes make 5700, which leaves the old file well within the 64 KiB.
    const std::string oldBytes = CrLf(Lines(100, "QSO: 14035 CW 2007-08-05 0702 Q1AA 599 001 Q2BB 599 010"));
    const std::string path = folder.Write("disk/q2bb.cbr", oldBytes);
    const Lines lines(20000, std::string(50, 'n')); // 1 MB on a 64 KiB disk
    try {
        RewriteTextFile(path, lines);
        ADD_FAILURE() << "the disk did not fill";
    } catch (const IoError& e) {
        EXPECT_EQ(e.code(), 28);
        EXPECT_STREQ(e.what(), "I/O error 28");
    }
    EXPECT_EQ(ReadBytes(path), oldBytes);
    // The partly written temporary file must be gone, or its space would still be missing for the
    // rewrite that follows.
    EXPECT_EQ(ListFolder(disk), Lines{"q2bb.cbr"});
    // What fits is still written.
    RewriteTextFile(path, Lines{"A", "B"});
    EXPECT_EQ(ReadBytes(path), "A\r\nB\r\n");
}

// --- What the file keeps -------------------------------------------------------

TEST_F(SafeRewrite, KeepsPermissionBitsAndOwner)
{
    // 0200 lets the owner write but not read, so for an ordinary user the rewrite must manage
    // without reading the old file. 04755 carries the set-user-id bit, which a plain permission
    // mask of 0777 would lose.
    for (const mode_t mode : {0600, 0640, 0604, 0666, 0751, 0200, 04755}) {
        const std::string path = folder.Write("log.cbr", "OLD\r\n");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        RewriteTextFile(path, Lines{"NEW"});
        // Compared before the chmod below, which changes the mode so that the content can be read.
        EXPECT_EQ(StatOf(path).st_mode & 07777, mode) << std::oct << mode;
        ASSERT_EQ(::chmod(path.c_str(), 0600), 0); // 0200 is not readable but for root
        EXPECT_EQ(ReadBytes(path), "NEW\r\n");
        ::unlink(path.c_str());
    }
    // The modes have been checked by now; without root only the part about the owner is left out,
    // though the test is reported as skipped.
    if (::geteuid() != 0)
        GTEST_SKIP() << "owner kept: only root may give a file to another owner";
    const std::string path = folder.Write("other.cbr", "OLD\r\n");
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    RewriteTextFile(path, Lines{"NEW"});
    EXPECT_EQ(StatOf(path).st_uid, 65534u);
    EXPECT_EQ(StatOf(path).st_gid, 65534u);
}

TEST_F(SafeRewrite, NewFileGetsTheModeTheUmaskAllows)
{
    // The umask can be read only by setting it, so this call sets 0 to learn the old value, which
    // is put back after the loop. The mask belongs to the whole process.
    const mode_t saved = ::umask(0);
    for (const mode_t mask : {0000, 0022, 0027, 0077}) {
        ::umask(mask);
        // The mask appears in decimal, so 0022 gives new18.cbr. The names differ, so each round
        // makes a new file.
        const std::string path = folder / ("new" + std::to_string(mask) + ".cbr");
        RewriteTextFile(path, Lines{"A"});
        // A new file starts from 0666 less the mask: 0022 gives 0644, 0027 gives 0640 and 0077
        // gives 0600.
        EXPECT_EQ(StatOf(path).st_mode & 07777, 0666 & ~mask) << std::oct << mask;
    }
    ::umask(saved);
}

TEST_F(SafeRewrite, SymbolicLinkIsRewrittenAtItsTargetAndStays)
{
    const std::string target = folder.Write("real/q2bb.cbr", "OLD\r\n");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    const std::string link = folder / "q2bb.cbr";
    // The link's text is relative and is resolved from the folder that holds the link, not from
    // the working directory.
    ASSERT_EQ(::symlink("real/q2bb.cbr", link.c_str()), 0);
    const std::string chain = folder / "chain.cbr";
    // Two hops: chain.cbr leads to q2bb.cbr, which leads to real/q2bb.cbr. A rewrite that followed
    // one hop only would replace the second link with a file.
    ASSERT_EQ(::symlink("q2bb.cbr", chain.c_str()), 0);

    RewriteTextFile(folder / "Q2BB.CBR", Lines{"NEW"}); // found ignoring case
    EXPECT_TRUE(S_ISLNK(StatOf(link).st_mode));
    EXPECT_EQ(ReadBytes(target), "NEW\r\n");
    EXPECT_EQ(StatOf(target).st_mode & 07777, 0640u);

    RewriteTextFile(chain, Lines{"CHAIN"});
    EXPECT_TRUE(S_ISLNK(StatOf(chain).st_mode));
    EXPECT_TRUE(S_ISLNK(StatOf(link).st_mode));
    EXPECT_EQ(ReadBytes(target), "CHAIN\r\n");

    char text[PATH_MAX] = {};
    // readlink adds no terminating zero. The array is zeroed and one byte is held back, so the
    // text ends properly at any length.
    ASSERT_GT(::readlink(link.c_str(), text, sizeof text - 1), 0);
    EXPECT_STREQ(text, "real/q2bb.cbr");
    // Together with the next line this shows that no temporary file stays beside the links or
    // beside the target. The extra parentheses keep the macro from splitting the list at its
    // commas.
    EXPECT_EQ(ListFolder(folder.path()), (Lines{"chain.cbr", "q2bb.cbr", "real"}));
    EXPECT_EQ(ListFolder(folder / "real"), Lines{"q2bb.cbr"});

    // A link whose target is not there yet: the target is made, the link stays.
    const std::string dangling = folder / "q3cc.cbr";
    ASSERT_EQ(::symlink("real/q3cc.cbr", dangling.c_str()), 0);
    RewriteTextFile(dangling, Lines{"MADE"});
    EXPECT_TRUE(S_ISLNK(StatOf(dangling).st_mode));
    EXPECT_EQ(ReadBytes(folder / "real/q3cc.cbr"), "MADE\r\n");

    // A read-only target counts through the link.
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    EXPECT_EQ(ErrorCodeOf([&] { RewriteTextFile(link, Lines{"X"}); }), 5);
    EXPECT_EQ(ReadBytes(target), "CHAIN\r\n");
}
#endif

// --- Sharing with readers of this program --------------------------------------

TEST_F(SafeRewrite, FileHeldForReadingCannotBeWrittenButCanBeReadAgain)
{
    const std::string path = folder.Write("q1aa.cbr", "L1\r\nL2\r\nL3\r\n");
    const std::string hard = folder / "hard.cbr";
#if defined(_WIN32)
    ASSERT_TRUE(::CreateHardLinkW(testing_support::FsPath(hard).c_str(), testing_support::FsPath(path).c_str(), nullptr));
    const std::vector<std::string> names = {path, folder / "Q1AA.cbr", hard};
#else
    // A hard link has its own path and shares only the file's identity, so a hold remembered by
    // path alone would miss it.
    ASSERT_EQ(::link(path.c_str(), hard.c_str()), 0);
    const std::string soft = folder / "soft.cbr";
    ASSERT_EQ(::symlink("q1aa.cbr", soft.c_str()), 0);
    const std::vector<std::string> names = {path, folder / "Q1AA.cbr", hard, soft};
#endif

    platform::TextFileReader scanning;
    scanning.Open(path);
    // Leaves the reader in the middle of the file, with two lines still to come, while the
    // rewrites are tried.
    EXPECT_EQ(scanning.ReadLine(), "L1");

    // The same file under every name it has.
    for (const std::string& name : names) {
        try {
            RewriteTextFile(name, Lines{"NEW"});
            ADD_FAILURE() << name << " written while held";
        } catch (const IoError& e) {
            EXPECT_EQ(e.code(), 32);
            EXPECT_STREQ(e.what(), "I/O error 32");
        }
    }
    EXPECT_EQ(ReadBytes(path), "L1\r\nL2\r\nL3\r\n");
    EXPECT_TRUE(TemporaryFiles(folder.path()).empty());

    // Reading it again works, and the first reader keeps its place.
    EXPECT_EQ(platform::ReadAllLines(path), (Lines{"L1", "L2", "L3"}));
    {
        // A second hold on the same file, taken under another spelling of its name. Closing the
        // first reader must not release it: the file is free only when the last reader is gone,
        // here at the end of this block.
        platform::TextFileReader second;
        second.Open(folder / "Q1AA.CBR");
        EXPECT_EQ(second.ReadLine(), "L1");
        scanning.Close();
        // Still held by the second reader.
        EXPECT_EQ(ErrorCodeOf([&] { RewriteTextFile(path, Lines{"NEW"}); }), 32);
    }
    RewriteTextFile(path, Lines{"NEW"});
    EXPECT_EQ(ReadBytes(path), "NEW\r\n");
    // Other files are never affected.
    platform::TextFileReader other;
    // This reader stays open during the next rewrite, which must succeed because the hold is on a
    // different file.
    other.Open(folder.Write("other.cbr", "O"));
    RewriteTextFile(path, Lines{"AGAIN"});
    EXPECT_EQ(ReadBytes(path), "AGAIN\r\n");
}

#if defined(_WIN32)
// Windows replaces no open file: another program's look at the old one (a
// handle asking no access, as StampOf opens it) holds the rename up. A look
// that ends soon is waited out; one that lasts is the refusal it is.
TEST_F(SafeRewrite, RenameWaitsOutABriefLookAtTheOldFile)
{
    const std::string path = folder.Write("q1aa.cbr", "OLD\r\n");
    const auto look = [&] {
        return ::CreateFileW(testing_support::FsPath(path).c_str(), 0,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                             nullptr);
    };
    HANDLE brief = look();
    ASSERT_NE(brief, INVALID_HANDLE_VALUE);
    // The handle has to be closed from another thread, because RewriteTextFile keeps this one busy
    // while it waits. The 150 ms must stay shorter than the time for which the rename is retried.
    // The thread starts after the ASSERT, since returning with it unjoined would end the program.
    std::thread closer([&] {
        ::Sleep(150);
        ::CloseHandle(brief);
    });
    RewriteTextFile(path, Lines{"NEW"});
    closer.join();
    EXPECT_EQ(ReadBytes(path), "NEW\r\n");

    const HANDLE lasting = look();
    ASSERT_NE(lasting, INVALID_HANDLE_VALUE);
    // The code is stored first so that the handle is closed before any check.
    const int code = ErrorCodeOf([&] { RewriteTextFile(path, Lines{"AGAIN"}); });
    ::CloseHandle(lasting);
    // Either refusal is accepted: access denied (5) or a sharing violation (32).
    EXPECT_TRUE(code == 5 || code == 32) << code;
    EXPECT_EQ(ReadBytes(path), "NEW\r\n");
    EXPECT_TRUE(TemporaryFiles(folder.path()).empty());
}
#endif

#if defined(_WIN32)
// A plain TEST, because the OtherUser fixture exists only in the other branch.
TEST(OtherUser, RightsOfAnotherUser)
{
    GTEST_SKIP() << "another user's rights need a second account; the read-only attribute and sharing are tested";
}
#else
// --- Rights of another user ------------------------------------------------------
//
// Root may write anywhere, so these run in a child that has become `nobody`.

class OtherUser : public testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so the bodies can rely on being root
        // and on chown working.
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root, to act as another user in a child process";
        ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0); // nobody may enter
    }

    // Runs `body` as nobody; its exit code, 0 for success.
    static int AsNobody(const std::function<int()>& body)
    {
        // Checks made in the child would not be counted by the parent, so results come back as the
        // exit code. 90 marks a child that could not become nobody; it differs from the 0 and 5
        // the tests expect, so that failure cannot pass.
        return testing_support::RunInChild([&] { return testing_support::BecomeNobody() ? body() : 90; });
    }

    TempFolder folder;
};

// A writable file in a folder where no new file can be made: refused with
// its name and why, and kept byte for byte (an in-place write would leave
// it half written after a kill or a full disk).
TEST_F(OtherUser, FolderWithoutWriteRightRefusesAndKeepsTheFile)
{
    const std::string locked = folder.MakeFolder("locked");
    const std::string old = "OLD LONGER CONTENT\r\nSECOND\r\n";
    const std::string path = folder.Write("locked/q2bb.cbr", old);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    // A file put in place by a rename would have another inode, so an equal number afterwards
    // shows that this is still the same file.
    const ino_t inode = StatOf(path).st_ino;

    // The child answers 0 for the right code and message, 1 for an IoError with a different code
    // or message, and 2 when the rewrite went through.
    EXPECT_EQ(AsNobody([&] {
                  try {
                      RewriteTextFile(path, Lines{"NEW"});
                  } catch (const IoError& e) {
                      return e.code() == 5 &&
                                     std::string(e.what()) == "cannot write q2bb.cbr: no new file can be made in its folder"
                                 ? 0
                                 : 1;
                  }
                  return 2;
              }),
              0);
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(StatOf(path).st_ino, inode);
    EXPECT_EQ(ListFolder(locked), Lines{"q2bb.cbr"});

    // No new file can be made there at all.
    EXPECT_EQ(AsNobody([&] { return ErrorCodeOf([&] { RewriteTextFile(locked + "/new.cbr", Lines{"X"}); }); }), 5);
    EXPECT_EQ(ListFolder(locked), Lines{"q2bb.cbr"});
}

TEST_F(OtherUser, FileWithoutWriteRightIsNotReplacedThroughTheFolder)
{
    // The folder lets anyone make files, the file is writable by its owner
    // alone: another user must not get it replaced by a renamed copy.
    const std::string open = folder.MakeFolder("open");
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    const std::string path = folder.Write("open/q2bb.cbr", "ROOT'S\r\n");
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);

    // A rename asks only for the right to write in the folder, which is given here, so the system
    // would allow the replacement. The 5 has to come from a check of the file's own rights.
    EXPECT_EQ(AsNobody([&] { return ErrorCodeOf([&] { RewriteTextFile(path, Lines{"NOBODY'S"}); }); }), 5);
    EXPECT_EQ(ReadBytes(path), "ROOT'S\r\n");
    EXPECT_EQ(StatOf(path).st_uid, 0u);
    EXPECT_EQ(ListFolder(open), Lines{"q2bb.cbr"});
}

TEST_F(OtherUser, SetIdBitsOfTheUsersOwnFileAreKept)
{
    // A write by an unprivileged process clears these bits; the rewrite must
    // still give the file the mode it had.
    const std::string open = folder.MakeFolder("open");
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    const std::string path = folder.Write("open/tool.cbr", "OLD\r\n");
    // The owner is set before the mode, because chown may clear the set-id bits.
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(path.c_str(), 06755), 0);

    // 0 means that no IoError was raised, so the rewrite succeeded as nobody on a file that is
    // nobody's own.
    EXPECT_EQ(AsNobody([&] { return ErrorCodeOf([&] { RewriteTextFile(path, Lines{"NEW"}); }); }), 0);
    EXPECT_EQ(ReadBytes(path), "NEW\r\n");
    EXPECT_EQ(StatOf(path).st_mode & 07777, 06755u);
    EXPECT_EQ(StatOf(path).st_uid, 65534u);
}
#endif

} // namespace
