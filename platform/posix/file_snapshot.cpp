#include "platform/file_snapshot.h"

#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/posix/stat_stamp.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

FileStamp StampOf(std::string_view path)
{
    CheckPathText(path);
    const std::string resolved = ResolvePath(path);
    struct stat st {};
    FileStamp stamp;
    if (::stat(resolved.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return stamp;
        ThrowErrno(errno, resolved);
    }
    return posix::StampOfStat(st);
}

std::string ReadFileBytes(std::string_view path)
{
    CheckPathText(path);
    const std::string resolved = ResolvePath(path);
    // Only an ordinary file: a FIFO would block the read for good.
    const int fd = ::open(resolved.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        ThrowErrno(errno, resolved);
    std::string bytes;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw IoError(kAccessDenied);
    }
    if (st.st_size > 0)
        bytes.reserve(size_t(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            ThrowErrno(err, resolved);
        }
        if (got == 0)
            break;
        bytes.append(buffer, size_t(got));
    }
    ::close(fd);
    return bytes;
}

} // namespace platform
