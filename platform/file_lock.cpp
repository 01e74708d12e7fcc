// What the locks of both systems share: the bounded wait, its hook, and
// the error of a lock that another program holds.

#include "platform/file_lock.h"

#include "platform/file_system.h"
#include "platform/lock_wait.h"

#include <string>
#include <thread>

namespace platform {

namespace {

constexpr std::chrono::milliseconds kLockPoll{10};

std::function<void()>& LockWaitHook()
{
    static std::function<void()> hook;
    return hook;
}

} // namespace

void SetLockWaitHook(std::function<void()> hook)
{
    LockWaitHook() = std::move(hook);
}

bool WaitForLock(const std::function<bool()>& tryOnce)
{
    const auto until = std::chrono::steady_clock::now() + kLockPatience;
    for (;;) {
        if (tryOnce())
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        if (const std::function<void()>& hook = LockWaitHook())
            hook();
        std::this_thread::sleep_for(kLockPoll);
    }
}

bool FileLock::Holds() const
{
    return held_ != nullptr;
}

FileFingerprint FileLock::ReadFingerprint() const
{
    FileFingerprint seen;
    if (!held_)
        return seen;
    const std::optional<FileStamp> stamp = StampWhileNamed(*held_);
    if (!stamp)
        return seen; // another file has the name now
    seen.stamp = *stamp;
    seen.hash = HashOfContent(*held_);
    return seen;
}

IoError InUseError(std::string_view path)
{
    return IoError::WithText(kLockViolation,
                             std::string(NameOf(path)) + " is in use by another program; nothing was written.");
}

} // namespace platform
