#include "platform/os_file.h"

#include <new>

namespace platform::os {

// Large pages on Windows need a privilege an ordinary user lacks: the
// buffer is the C library's.
char* TakeFileMemory(std::size_t size)
{
    return new char[size];
}

void GiveBackFileMemory(char* data, std::size_t size) noexcept
{
    (void)size;
    delete[] data;
}

} // namespace platform::os
