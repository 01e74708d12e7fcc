#include "record_append.h"

#include "file_lock.h"
#include "file_system.h"
#include "io_error.h"
#include "lock_wait.h"
#include "posix/beneath.h"
#include "posix/errors.h"
#include "posix/file_system.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

void AppendRecord(std::string_view path, std::string_view header, std::string_view record, std::string_view within)
{
    const posix::Place place = posix::FindBeneath(within, path, false);
    const std::string& resolved = place.path;
    // Not following a link, and not waiting on a FIFO.
    const int fd = ::openat(place.folder.get(), place.name.c_str(),
                            O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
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
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool locked = WaitForLock([&] {
        if (posix::Retried([&] { return ::fcntl(fd, F_SETLK, &lock); }) == 0)
            return true;
        if (errno != EAGAIN && errno != EACCES)
            fail(errno);
        return false;
    });
    if (!locked) {
        ::close(fd);
        throw InUseError(resolved);
    }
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
    const auto takeBack = [&](int err) {
        [[maybe_unused]] const int ignored = ::ftruncate(fd, size);
        fail(err);
    };
    if (!posix::WriteAll(fd, bytes.data(), bytes.size()))
        takeBack(errno);
    if (::fdatasync(fd) != 0)
        takeBack(errno);
    if (size == 0)
        ::fsync(place.folder.get()); // makes a new file's name durable
    // Closing lets go of the lock.
    if (::close(fd) != 0)
        ThrowErrno(errno, resolved);
}

} // namespace platform
