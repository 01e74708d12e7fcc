/*
 * Takes a lock on a whole existing ordinary file and, while it is held, reads the file's stamp and
 * hashes its bytes. Take finds the folder and name, opens the file, checks its type on the open
 * descriptor and then waits for the lock. Folder, name and descriptor stay together in Held, so
 * the stamp and the hash both come from the file that was opened, even if its name has since
 * passed to another.
 */
#include "platform/file_lock.h"

#include "platform/io_error.h"
#include "platform/line_block.h"
#include "platform/lock_wait.h"
#include "platform/posix/beneath.h"
#include "platform/posix/stat_stamp.h"
#include "platform/posix/errors.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

struct FileLock::Held {
    posix::Place place;
    posix::Descriptor file;
};

FileLock::FileLock() = default;
FileLock::~FileLock() = default;
FileLock::FileLock(FileLock&&) noexcept = default;
FileLock& FileLock::operator=(FileLock&&) noexcept = default;

// A missing file gives an empty FileLock, not an error; a lock that is still not taken when the
// wait ends is an InUseError.
FileLock FileLock::Take(std::string_view path, std::string_view within)
{
    auto held = std::make_unique<Held>();
    held->place = posix::FindBeneath(within, path, true);
    const int folder = held->place.folder.get();
    const char* name = held->place.name.c_str();
    // Non-blocking, so that a FIFO put in the file's place cannot stop the
    // open; a file that may not be written is locked for reading.
    bool write = true;
    int fd = ::openat(folder, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EISDIR)) {
        write = false;
        fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT)
            return FileLock();
        if (err == ELOOP) // a link put there since the look
            throw IoError(kAccessDenied);
        ThrowErrno(err, held->place.path);
    }
    held->file = posix::Descriptor(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        ThrowErrno(errno, held->place.path);
    if (!S_ISREG(st.st_mode))
        throw IoError(kAccessDenied);
    const bool taken = WaitForLock([&] {
        if (posix::TryLockWhole(fd, write))
            return true;
        // These two errors mean that another holds a conflicting lock, so the wait goes on; any
        // other ends it at once.
        if (errno != EAGAIN && errno != EACCES)
            ThrowErrno(errno, held->place.path);
        return false;
    });
    if (!taken)
        throw InUseError(held->place.path);
    FileLock lock;
    lock.held_ = std::move(held);
    return lock;
}

std::optional<FileStamp> FileLock::StampWhileNamed(const Held& held)
{
    struct stat st {}, there {};
    if (::fstat(held.file.get(), &st) != 0)
        ThrowErrno(errno, held.place.path);
    // Device and inode together identify a file: one renamed over the name differs here and gives
    // no stamp, as does a name that cannot be looked up.
    if (::fstatat(held.place.folder.get(), held.place.name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
        there.st_dev != st.st_dev || there.st_ino != st.st_ino)
        return std::nullopt;
    return posix::StampOfStat(st);
}

std::uint64_t FileLock::HashOfContent(const Held& held)
{
    const int fd = held.file.get();
    ContentHash hash;
    std::vector<char> buffer(256 * 1024);
    off_t offset = 0;
    for (;;) {
        // A short read is no end, only 0 is: with full reads, 600 KiB come as 262144, 262144 and
        // 90112 bytes, then 0 at offset 614400.
        const ssize_t got = posix::Retried([&] { return ::pread(fd, buffer.data(), buffer.size(), offset); });
        if (got < 0)
            ThrowErrno(errno, held.place.path);
        if (got == 0)
            break;
        hash.Add(std::string_view(buffer.data(), size_t(got)));
        offset += got;
    }
    return hash.Value();
}

} // namespace platform
