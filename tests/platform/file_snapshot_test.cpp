/*
 * Checks whole-file reading and rewriting and the stamps that tell whether a file was touched, on
 * real files in temporary folders. A rewrite puts a new file in place of the old one, so the old
 * bytes survive a failure and the stamp changes even when the bytes do not. The failing write is
 * produced by a fault set beforehand and cleared afterwards.
 */
#include "platform/file_snapshot.h"
#include "platform/io_error.h"
#include "platform/safe_rewrite.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using platform::IoError;
using testing_support::ListFolder;
using testing_support::ReadBytes;
using testing_support::TempFolder;

// Returns 0 when the call raises nothing; an exception of another type passes through and fails
// the test.
int ErrorCodeOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const IoError& e) {
        return e.code();
    }
    return 0;
}

TEST(FileBytes, RewrittenAndReadBackByteForByte)
{
    TempFolder folder;
    const std::string path = folder.Write("Q2BB.CBR", "OLD\r\n");
    // The s suffix keeps the length, so the NUL and the byte after it are part of the text.
    std::string bytes = "no break at the end\n\r\x1A\0\xFF"s;
    bytes += std::string(3 * 1024 * 1024, 'b'); // beyond the write buffer
    platform::RewriteFileBytes(folder / "q2bb.cbr", bytes);
    // Compared inside EXPECT_TRUE so that a failure does not print three megabytes.
    EXPECT_TRUE(ReadBytes(path) == bytes);
    EXPECT_TRUE(platform::ReadFileBytes(folder / "q2bb.cbr") == bytes);
    platform::RewriteFileBytes(path, "");
    EXPECT_EQ(platform::ReadFileBytes(path), "");
    EXPECT_EQ(ListFolder(folder.path()), std::vector<std::string>{"Q2BB.CBR"});

    EXPECT_EQ(ErrorCodeOf([&] { platform::ReadFileBytes(folder / "none.cbr"); }), 2);
    EXPECT_EQ(ErrorCodeOf([&] { platform::ReadFileBytes(folder / "missed/none.err"); }), 3);
    // The part before the NUL names an existing file; code 3 shows that the path was not cut
    // there.
    EXPECT_EQ(ErrorCodeOf([&] { platform::ReadFileBytes(folder / "Q2BB.CBR\0x"s); }), 3);
}

TEST(FileBytes, FailedRewriteKeepsTheOldBytes)
{
    TempFolder folder;
    const std::string path = folder.Write("q2bb.cbr", "OLD\r\n");
    platform::fault::InjectRewriteFault({platform::fault::Step::Write, 3, ENOSPC});
    EXPECT_EQ(ErrorCodeOf([&] { platform::RewriteFileBytes(path, "NEW CONTENT"); }), 28);
    // The fault is process-wide state and would otherwise hit rewrites in later tests.
    platform::fault::ClearRewriteFault();
    EXPECT_EQ(ReadBytes(path), "OLD\r\n");
    // No half-written temporary file stays behind.
    EXPECT_EQ(ListFolder(folder.path()), std::vector<std::string>{"q2bb.cbr"});
}

TEST(FileStamp, TellsWhetherAFileWasTouched)
{
    TempFolder folder;
    EXPECT_FALSE(platform::StampOf(folder / "none.cbr").exists);
    EXPECT_FALSE(platform::StampOf(folder / "missed/none.err").exists);
    // Two missing files compare equal whatever their names, so a file that stays missing counts as
    // unchanged.
    EXPECT_EQ(platform::StampOf(folder / "none.cbr"), platform::StampOf(folder / "other.cbr"));

    const std::string path = folder.Write("Q2BB.CBR", "OLD\r\n");
    const platform::FileStamp first = platform::StampOf(folder / "q2bb.cbr");
    EXPECT_TRUE(first.exists);
    EXPECT_EQ(first.size, 5);
    EXPECT_EQ(platform::StampOf(path), first);

    platform::RewriteFileBytes(path, "OLD\r\n"); // same bytes, but a new file
    EXPECT_FALSE(platform::StampOf(path) == first);
    EXPECT_EQ(ErrorCodeOf([&] { platform::StampOf(path + "\0x"s); }), 3);
}

} // namespace
