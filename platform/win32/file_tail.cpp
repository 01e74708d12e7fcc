// The Windows calls of platform/file_tail.cpp.

#include "platform/file_tail.h"

#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/os_file.h"
#include "platform/win32/ordinary_file.h"
#include "platform/win32/wide_path.h"
#include "platform/win32/errors.h"

#include <algorithm>
#include <windows.h>

namespace platform::os {

Handle OpenForTail(std::string_view path, std::string& resolved, std::uint64_t& size)
{
    // The journal is read only as an ordinary file of its folder, reached
    // without following a reparse point (a symbolic link, a junction).
    // Shared for writing too: other instances go on appending while it reads.
    os::FileFacts facts;
    // The empty `within` stands for the path's own folder. A missing file comes back as kNoHandle,
    // not as an exception, so it is turned into one here.
    const os::Handle opened =
        win32::OpenOrdinaryFileWithin(path, "", FILE_SHARE_READ | FILE_SHARE_WRITE, resolved, facts);
    if (opened == os::kNoHandle)
        throw IoError(kFileNotFound);
    LARGE_INTEGER length{};
    size = ::GetFileSizeEx(reinterpret_cast<HANDLE>(opened), &length) ? std::uint64_t(length.QuadPart) : 0;
    return opened;
}

// Takes the path as written, without ResolvePath, and shares it for reading only, so a writer is
// refused while the caller holds the handle. The caller closes it.
Handle OpenForWholeRead(std::string_view path, std::string& resolved, std::int64_t& size, FileFacts* facts)
{
    CheckPathText(path);
    resolved = std::string(path);
    const HANDLE handle = ::CreateFileW(win32::Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        win32::ThrowLastError();
    LARGE_INTEGER length{};
    // A length that can't be had is reported as -1, distinct from an empty file's 0.
    size = ::GetFileSizeEx(handle, &length) ? std::int64_t(length.QuadPart) : -1;
    if (facts) {
        BY_HANDLE_FILE_INFORMATION info{};
        if (!::GetFileInformationByHandle(handle, &info)) {
            // Kept before CloseHandle, which may change the last error.
            const DWORD err = ::GetLastError();
            ::CloseHandle(handle);
            throw ErrorForSystemError(err);
        }
        facts->id = FileId{info.dwVolumeSerialNumber, (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
        facts->size = std::int64_t((std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
        facts->modified = std::int64_t((std::uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                       info.ftLastWriteTime.dwLowDateTime);
    }
    return reinterpret_cast<Handle>(handle);
}

std::size_t ReadSomeAt(Handle handle, char* data, std::size_t size, std::uint64_t offset, const std::string&)
{
    // The offset travels with the call, so no seek is needed first: 0x100000005 becomes Offset 5,
    // OffsetHigh 1.
    OVERLAPPED where{};
    where.Offset = DWORD(offset & 0xFFFFFFFFu);
    where.OffsetHigh = DWORD(offset >> 32);
    DWORD got = 0;
    // ReadFile counts in 32 bits, so one call asks for at most 1 GiB; a caller wanting 3 GiB must
    // call again with a later offset.
    const DWORD ask = DWORD(std::min<std::size_t>(size, 1u << 30));
    if (!::ReadFile(reinterpret_cast<HANDLE>(handle), data, ask, &got, &where)) {
        const DWORD err = ::GetLastError();
        // Reading at an offset at or past the end fails with this error; it is returned as 0
        // bytes, the sign of the end.
        if (err == ERROR_HANDLE_EOF)
            return 0;
        throw ErrorForSystemError(err);
    }
    return got;
}

} // namespace platform::os
