#include "platform/os_file.h"

#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/win32/wide_path.h"

#include <algorithm>
#include <windows.h>

namespace platform::os {

Handle OpenRegularFile(std::string_view path, std::string& resolved, FileFacts& facts)
{
    CheckPathText(path);
    resolved = ResolvePath(path);
    // Shared for reading only: while the file is read nobody may write or
    // delete it, and those who try get the sharing violation (32).
    const HANDLE handle = ::CreateFileW(win32::Wide(resolved).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        win32::ThrowLastError();
    // Only files on a disk are read: a device (CON, NUL, a pipe) could
    // block or never end.
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        ::CloseHandle(handle);
        throw IoError(kAccessDenied);
    }
    facts.id = FileId{info.dwVolumeSerialNumber, (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    facts.size = std::int64_t((std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    facts.modified =
        std::int64_t((std::uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime);
    return reinterpret_cast<Handle>(handle);
}

std::size_t ReadSome(Handle handle, char* data, std::size_t size, const std::string&)
{
    DWORD got = 0;
    const DWORD ask = DWORD(std::min<std::size_t>(size, 1u << 30));
    if (!::ReadFile(reinterpret_cast<HANDLE>(handle), data, ask, &got, nullptr))
        win32::ThrowLastError();
    return got;
}

void CloseFile(Handle handle, const std::string&)
{
    if (!::CloseHandle(reinterpret_cast<HANDLE>(handle)))
        win32::ThrowLastError();
}

} // namespace platform::os
