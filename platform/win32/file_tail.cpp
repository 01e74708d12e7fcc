#include "file_tail.h"

#include "file_system.h"
#include "io_error.h"
#include "win32/wide_path.h"

#include <algorithm>
#include <windows.h>

namespace platform {

FileTail ReadFileTail(std::string_view path, std::uint64_t offset)
{
    CheckPathText(path);
    // Shared for writing too: other instances go on appending while it reads.
    const HANDLE handle = ::CreateFileW(win32::Wide(path).c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        win32::ThrowLastError();
    FileTail tail;
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(handle, &size))
        tail.size = std::uint64_t(size.QuadPart);
    std::uint64_t at = offset;
    char buffer[65536];
    for (;;) {
        OVERLAPPED where{};
        where.Offset = DWORD(at & 0xFFFFFFFFu);
        where.OffsetHigh = DWORD(at >> 32);
        DWORD got = 0;
        if (!::ReadFile(handle, buffer, sizeof buffer, &got, &where)) {
            const DWORD err = ::GetLastError();
            if (err == ERROR_HANDLE_EOF)
                break;
            ::CloseHandle(handle);
            throw ErrorForSystemError(err);
        }
        if (got == 0)
            break;
        tail.bytes.append(buffer, got);
        at += got;
    }
    ::CloseHandle(handle);
    if (!tail.bytes.empty())
        tail.size = std::max(tail.size, at);
    return tail;
}

} // namespace platform
