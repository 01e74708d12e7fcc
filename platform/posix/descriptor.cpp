#include "posix/descriptor.h"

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

} // namespace platform::posix
