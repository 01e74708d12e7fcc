#include "platform/os_file.h"

#include <cstdint>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace platform::os {

namespace {

// The span of a large page, where the processor has 4 KiB pages and
// 2 MiB ones (x86-64, and most ARM64 systems).
constexpr std::size_t kLargePage = std::size_t(2) << 20;

std::size_t PageSize()
{
    static const std::size_t page = [] {
        const long size = ::sysconf(_SC_PAGESIZE);
        return size > 0 ? std::size_t(size) : std::size_t(4096);
    }();
    return page;
}

std::size_t MappedSize(std::size_t size)
{
    const std::size_t page = PageSize();
    return (size + page - 1) / page * page;
}

} // namespace

char* TakeFileMemory(std::size_t size)
{
    // A buffer without a whole large page in it is the C library's.
    if (size < kLargePage)
        return new char[size];
    // Mapped at a multiple of the large page, so that every whole span
    // lies on one; the mapping ends at the buffer's last page, so that no
    // large page is made resident for the few bytes of its end.
    const std::size_t mapped = MappedSize(size);
    if (mapped < size || mapped > SIZE_MAX - kLargePage)
        throw std::bad_alloc();
    void* const at = ::mmap(nullptr, mapped + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED)
        throw std::bad_alloc();
    char* const begin = static_cast<char*>(at);
    char* const aligned =
        reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(begin) + kLargePage - 1) & ~(kLargePage - 1));
    if (aligned > begin)
        ::munmap(begin, std::size_t(aligned - begin));
    char* const end = begin + mapped + kLargePage;
    if (end > aligned + mapped)
        ::munmap(aligned + mapped, std::size_t(end - (aligned + mapped)));
#if defined(MADV_HUGEPAGE)
    // Asked, not required: where the system makes large pages only on
    // request this is the request, where it has none the call fails and
    // the pages are the usual ones.
    ::madvise(aligned, mapped, MADV_HUGEPAGE);
#endif
    return aligned;
}

void GiveBackFileMemory(char* data, std::size_t size) noexcept
{
    if (!data)
        return;
    if (size < kLargePage) {
        delete[] data;
        return;
    }
    ::munmap(data, MappedSize(size));
}

} // namespace platform::os
