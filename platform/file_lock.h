#pragma once

#include "platform/file_snapshot.h"
#include "platform/io_error.h"

#include <chrono>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace platform {

// How long a lock that another program holds is waited for before the
// operation gives up and writes nothing.
inline constexpr std::chrono::milliseconds kLockPatience{2000};

// Called every few milliseconds on the waiting thread while a lock is
// waited for, so that the caller's windows go on painting. None is
// installed at first; the last one installed holds.
void SetLockWaitHook(std::function<void()> hook);

// The error of a lock that was not given up within kLockPatience, code
// kLockViolation: "q2bb.cbr is in use by another program; nothing was
// written."
IoError InUseError(std::string_view path);

// An advisory lock on a whole file, held while the object lives. Every
// instance of the program takes it on the files it is about to change, so
// two of them never interleave their writes (on POSIX also on network
// shares whose system honours such locks; on Windows among the instances
// of one user's session, see win32/file_lock.cpp).
class FileLock {
public:
    FileLock();
    ~FileLock();
    FileLock(FileLock&&) noexcept;
    FileLock& operator=(FileLock&&) noexcept;

    // Waits until the file at `path`, found as the rewrite finds it from
    // folder `within`, is free and locks it; a file that another program
    // holds for longer than kLockPatience gives InUseError. No such file
    // gives a lock that holds nothing. Raises the error of a way that cannot
    // be followed; a file that is no ordinary file gives "File access
    // denied".
    static FileLock Take(std::string_view path, std::string_view within = {});

    bool Holds() const;

    // The locked file as it is now: its stamp and the hash of its whole
    // content, read through the lock; nothing (its stamp not `exists`) once
    // the path names it no more.
    FileFingerprint ReadFingerprint() const;

private:
    struct Held;
    // Each system's own: the locked file's stamp while its path still
    // names it, and the hash of its content.
    static std::optional<FileStamp> StampWhileNamed(const Held& held);
    static std::uint64_t HashOfContent(const Held& held);

    std::unique_ptr<Held> held_;
};

} // namespace platform
