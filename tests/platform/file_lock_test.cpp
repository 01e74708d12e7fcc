// The lock Change holds on the files it rewrites: Take waits while another
// holder has the same file, under whatever name; the rewrite can still
// replace the locked file, and the lock then sees that its file has gone.

#include "platform/file_lock.h"
#include "platform/file_snapshot.h"
#include "platform/io_error.h"
#include "platform/line_block.h"
#include "platform/safe_rewrite.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

namespace {

using testing_support::FsPath;
using testing_support::ReadBytes;
using testing_support::TempFolder;

TEST(FileLock, TakeWaitsWhileAnotherHolderHasTheFileUnderAnyName)
{
    TempFolder folder;
    const std::string log = folder.Write("q2bb.cbr", "OLD\r\n");
    // A hard link is a second name of the same file, so a lock kept by path text would let it
    // through.
    std::filesystem::create_hard_link(FsPath(log), FsPath(folder / "linked.cbr"));
    for (const std::string& name : {log, folder / "Q2BB.CBR", folder / "linked.cbr"}) {
        SCOPED_TRACE(name);
        std::atomic<bool> letGo{false};
        std::promise<void> taken;
        std::thread holder([&] {
            // Held until the lambda returns, which is after letGo is set. Whoever gets the lock by
            // waiting therefore finds letGo true.
            const platform::FileLock held = platform::FileLock::Take(log, folder.path());
            taken.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            letGo = true;
        });
        // Makes sure the thread has the lock first; otherwise this side could take it at once and
        // find letGo still false.
        taken.get_future().wait();
        const platform::FileLock lock = platform::FileLock::Take(name, folder.path());
        EXPECT_TRUE(lock.Holds());
        EXPECT_TRUE(letGo) << "taken while the other holder had it";
        // Needed before the end of the pass: the thread uses these locals by reference, and
        // destroying a joinable std::thread ends the program.
        holder.join();
    }
}

TEST(FileLock, LetsTheRewriteReplaceTheFileAndThenSeesNothing)
{
    TempFolder folder;
    const std::string log = folder.Write("q2bb.cbr", "OLD\r\n");
    const platform::FileLock lock = platform::FileLock::Take(log, folder.path());
    ASSERT_TRUE(lock.Holds());
    const platform::FileFingerprint before = lock.ReadFingerprint();
    EXPECT_EQ(before.stamp, platform::StampOf(log));
    EXPECT_EQ(before.hash, platform::HashOf("OLD\r\n"));

    platform::RewriteFileBytes(log, "NEW\r\n", folder.path());
    EXPECT_EQ(ReadBytes(log), "NEW\r\n");
    // The path exists again, but as a new file. The lock answers for the file it took, so a
    // rewrite by the holder itself also ends in "gone".
    EXPECT_FALSE(lock.ReadFingerprint().stamp.exists);
}

TEST(FileLock, NoFileHoldsNothingAndAFolderIsRefused)
{
    TempFolder folder;
    folder.MakeFolder("missed");
    // A missing file is no error: Take returns a lock that holds nothing, so callers have to ask
    // Holds.
    EXPECT_FALSE(platform::FileLock::Take(folder / "q9zz.cbr", folder.path()).Holds());
    try {
        platform::FileLock::Take(folder / "missed", folder.path());
        ADD_FAILURE() << "a folder was locked";
    } catch (const platform::IoError& e) {
        EXPECT_EQ(e.code(), platform::kAccessDenied);
    }
}

} // namespace
