#include "platform/os_file.h"

#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/posix/stat_stamp.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::os {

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
    const FileStamp stamp = posix::StampOfStat(st);
    facts = FileFacts{FileId{stamp.device, stamp.inode}, stamp.size, stamp.modified};
    return fd;
}

std::size_t ReadSome(Handle handle, char* data, std::size_t size, const std::string& path)
{
    for (;;) {
        const ssize_t got = ::read(int(handle), data, size);
        if (got >= 0)
            return std::size_t(got);
        if (errno != EINTR)
            ThrowErrno(errno, path);
    }
}

void CloseFile(Handle handle, const std::string& path)
{
    if (::close(int(handle)) != 0)
        ThrowErrno(errno, path);
}

} // namespace platform::os
