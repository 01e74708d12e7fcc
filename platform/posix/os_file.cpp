#include "os_file.h"

#include "file_system.h"
#include "io_error.h"
#include "posix/beneath.h"
#include "posix/stat_stamp.h"
#include "posix/errors.h"
#include "posix/file_system.h"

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

Handle OpenOrdinaryFileWithin(std::string_view path, std::string_view within, std::string& resolved,
                              FileFacts& facts)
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

void CloseFile(Handle handle, const std::string& path)
{
    if (::close(int(handle)) != 0)
        ThrowErrno(errno, path);
}

} // namespace platform::os
