#include "os_file.h"

#include "io_error.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::os {

Handle OpenForReading(const std::string& path, FileFacts& facts)
{
    // Only ordinary files are read. A FIFO would block the open or the
    // first read for good and a device such as /dev/zero never ends, so
    // they are refused like a folder, before the open (which could block
    // or act on a device) and after it.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)))
        throw IoError(kAccessDenied);
    // O_NONBLOCK keeps a FIFO put in place since the test from blocking the
    // open; on the ordinary file it leaves open it has no effect, so it
    // stays set.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        ThrowErrno(errno, path);
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        ThrowErrno(err, path);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw IoError(kAccessDenied);
    }
    facts.id = FileId{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
    facts.size = std::int64_t(st.st_size);
    facts.modified = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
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
