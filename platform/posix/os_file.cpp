#include "platform/os_file.h"

#include "platform/posix/file_system.h"
#include "platform/io_error.h"
#include "platform/posix/beneath.h"
#include "platform/posix/stat_stamp.h"
#include "platform/posix/errors.h"
#include "platform/posix/file_system.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::os {

namespace {

FileFacts FactsOf(const struct stat& st)
{
    const FileStamp stamp = posix::StampOfStat(st);
    return FileFacts{FileId{stamp.device, stamp.inode}, stamp.size, stamp.modified};
}

} // namespace

Handle OpenRegularFile(std::string_view path, std::string& resolved, FileFacts& facts)
{
    CheckPathText(path);
    struct stat st {};
    resolved = ResolvePath(path, &st);
    // Only ordinary files are read. A FIFO would block the open or the
    // first read for good and a device such as /dev/zero never ends, so
    // they are refused like a folder, before the open (which could block
    // or act on a device) and after it. A path found as written that is an
    // ordinary file itself (no link) needs no second look before the open.
    if (!S_ISREG(st.st_mode) && ::stat(resolved.c_str(), &st) == 0 &&
        (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)))
        throw IoError(kAccessDenied);
    // O_NONBLOCK keeps a FIFO put in place since the test from blocking the
    // open; on the ordinary file it leaves open it has no effect, so it
    // stays set.
    const int fd = ::open(resolved.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        ThrowErrno(errno, resolved);
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        ThrowErrno(err, resolved);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw IoError(kAccessDenied);
    }
    facts = FactsOf(st);
    return fd;
}

Handle OpenOrdinaryFileWithin(std::string_view path, std::string_view within, std::string& resolved, FileFacts& facts)
{
    const posix::Place place = posix::FindBeneath(within, path, false);
    resolved = place.path;
    struct stat st {};
    if (::fstatat(place.folder.get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return kNoHandle;
        ThrowErrno(errno, resolved);
    }
    if (!S_ISREG(st.st_mode))
        throw NotOrdinaryFile();
    // Not following a link, and not waiting on a FIFO, put there since the look.
    const int fd = ::openat(place.folder.get(), place.name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT)
            return kNoHandle;
        if (errno == ELOOP)
            throw NotOrdinaryFile();
        ThrowErrno(errno, resolved);
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw NotOrdinaryFile();
    }
    facts = FactsOf(st);
    return fd;
}

std::size_t ReadSome(Handle handle, char* data, std::size_t size, const std::string& path)
{
    const ssize_t got = posix::Retried([&] { return ::read(int(handle), data, size); });
    if (got < 0)
        ThrowErrno(errno, path);
    return std::size_t(got);
}

void SeekTo(Handle handle, std::uint64_t offset, const std::string& path)
{
    if (::lseek(int(handle), off_t(offset), SEEK_SET) < 0)
        ThrowErrno(errno, path);
}

void CloseFile(Handle handle, const std::string& path)
{
    if (::close(int(handle)) != 0)
        ThrowErrno(errno, path);
}

} // namespace platform::os

namespace platform::os {

void Discard(Handle handle) noexcept
{
    ::close(int(handle));
}

Handle OpenForAppend(std::string_view path, std::string_view within, std::string& resolved)
{
    const posix::Place place = posix::FindBeneath(within, path, false);
    resolved = place.path;
    // Not following a link, and not waiting on a FIFO.
    const int fd = ::openat(place.folder.get(), place.name.c_str(),
                            O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd < 0)
        ThrowErrno(errno == ELOOP ? EACCES : errno, resolved);
    struct stat st {};
    const int err = ::fstat(fd, &st) != 0 ? errno : (!S_ISREG(st.st_mode) || IsReadOnly(st)) ? EACCES : 0;
    if (err != 0) {
        ::close(fd);
        ThrowErrno(err, resolved);
    }
    return fd;
}

bool TryLockForAppend(Handle handle, const std::string& path)
{
    // An advisory write lock on the whole file, which a network share's
    // server also keeps.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (posix::Retried([&] { return ::fcntl(int(handle), F_SETLK, &lock); }) == 0)
        return true;
    if (errno != EAGAIN && errno != EACCES)
        ThrowErrno(errno, path);
    return false;
}

void UnlockForAppend(Handle) noexcept
{
    // Closing the file lets go of the lock.
}

std::int64_t SizeOf(Handle handle, const std::string& path)
{
    struct stat st {};
    if (::fstat(int(handle), &st) != 0)
        ThrowErrno(errno, path);
    return std::int64_t(st.st_size);
}

char ByteAt(Handle handle, std::int64_t offset, const std::string& path)
{
    char byte = 0;
    errno = 0;
    if (posix::Retried([&] { return ::pread(int(handle), &byte, 1, off_t(offset)); }) != 1)
        ThrowErrno(errno ? errno : EIO, path);
    return byte;
}

void WriteAtEnd(Handle handle, std::int64_t, std::string_view bytes, const std::string& path)
{
    // Opened for appending: every write goes to the end.
    if (!posix::WriteAll(int(handle), bytes.data(), bytes.size()))
        ThrowErrno(errno, path);
}

void FlushFile(Handle handle, const std::string& path)
{
    if (::fdatasync(int(handle)) != 0)
        ThrowErrno(errno, path);
}

void CutTo(Handle handle, std::int64_t size) noexcept
{
    [[maybe_unused]] const int ignored = ::ftruncate(int(handle), off_t(size));
}

void FlushFolderOf(const std::string& path) noexcept
{
    const posix::Descriptor folder(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0)
        ::fsync(folder.get());
}

} // namespace platform::os
