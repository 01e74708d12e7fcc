/*
 * Appends one record to a shared file while holding a write lock on it. The file is opened and
 * checked first, then locked. Its size and last byte, read under the lock, decide what goes in
 * front of the record. A failed write or flush cuts the file back to that size, and the folder is
 * flushed only when the file was empty.
 */
#include "platform/record_append.h"

#include "platform/file_system.h"
#include "platform/io_error.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Makes a new file's name durable: its folder is flushed.
void FlushFolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    // "logs/a.txt" gives "logs", "/a.txt" gives "/" and "a.txt" gives ".".
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

void AppendRecord(std::string_view path, std::string_view header, std::string_view record)
{
    CheckPathText(path);
    const std::string resolved = ResolvePath(path);
    // Not following a link, and not waiting on a FIFO.
    const int fd = ::open(resolved.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd < 0)
        ThrowErrno(errno == ELOOP ? EACCES : errno, resolved);
    const auto fail = [&](int err) {
        ::close(fd);
        ThrowErrno(err, resolved);
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        fail(errno);
    if (!S_ISREG(st.st_mode) || IsReadOnly(st))
        fail(EACCES);
    // Start and length stay zero, which locks the whole file however far it grows.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    while (::fcntl(fd, F_SETLKW, &lock) != 0) {
        if (errno != EINTR)
            fail(errno);
    }
    // Another program may have appended during the wait, so the size from before the lock no
    // longer counts.
    if (::fstat(fd, &st) != 0)
        fail(errno);
    const off_t size = st.st_size;
    std::string bytes;
    if (size == 0) {
        bytes = header;
    } else {
        char last = '\n';
        if (::pread(fd, &last, 1, size - 1) != 1)
            fail(errno ? errno : EIO);
        if (last != '\n')
            bytes = "\r\n";
    }
    bytes += record;
    // The result of the cut is dropped so that the caller hears of the first error.
    const auto takeBack = [&](int err) {
        [[maybe_unused]] const int ignored = ::ftruncate(fd, size);
        fail(err);
    };
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes no bytes would repeat forever, so it counts as a full disk.
        if (n <= 0)
            takeBack(n < 0 ? errno : ENOSPC);
        written += size_t(n);
    }
    if (::fdatasync(fd) != 0)
        takeBack(errno);
    if (size == 0)
        FlushFolderOf(resolved);
    // Closing lets go of the lock.
    if (::close(fd) != 0)
        ThrowErrno(errno, resolved);
}

} // namespace platform
