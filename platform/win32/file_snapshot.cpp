#include "platform/file_snapshot.h"

#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/win32/wide_path.h"

#include <windows.h>

namespace platform {

FileStamp StampOf(std::string_view path)
{
    CheckPathText(path);
    FileStamp stamp;
    // Asking for no access at all: a look that no sharing refuses.
    const HANDLE handle =
        ::CreateFileW(win32::Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD err = ::GetLastError();
        if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND)
            return stamp;
        throw ErrorForSystemError(err);
    }
    try {
        stamp = win32::StampOfHandle(handle);
    } catch (...) {
        ::CloseHandle(handle);
        throw;
    }
    ::CloseHandle(handle);
    return stamp;
}

std::string ReadFileBytes(std::string_view path)
{
    CheckPathText(path);
    const HANDLE handle = ::CreateFileW(win32::Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        win32::ThrowLastError();
    std::string bytes;
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(handle, &size) && size.QuadPart > 0)
        bytes.reserve(size_t(size.QuadPart));
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(handle, buffer, sizeof buffer, &got, nullptr)) {
            const DWORD err = ::GetLastError();
            ::CloseHandle(handle);
            throw ErrorForSystemError(err);
        }
        if (got == 0)
            break;
        bytes.append(buffer, got);
    }
    ::CloseHandle(handle);
    return bytes;
}

} // namespace platform
