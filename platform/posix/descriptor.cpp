#include "platform/posix/descriptor.h"

#include <fcntl.h>
#include <unistd.h>

namespace platform::posix {

void Descriptor::Reset()
{
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
}

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t put = Retried([&] { return ::write(fd, data, size); });
        if (put < 0)
            return false;
        if (put == 0) {
            errno = ENOSPC;
            return false;
        }
        data += put;
        size -= std::size_t(put);
    }
    return true;
}

bool TryLockWhole(int fd, bool write)
{
    struct flock lock {};
    lock.l_type = short(write ? F_WRLCK : F_RDLCK);
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
#ifdef F_OFD_SETLK
    // Held by the open file, not the process: closing another descriptor
    // of the same file (a read on the way) does not let go of it.
    const int command = F_OFD_SETLK;
#else
    const int command = F_SETLK;
#endif
    return Retried([&] { return ::fcntl(fd, command, &lock); }) == 0;
}

} // namespace platform::posix
