#include "platform/file_tail.h"

#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/os_file.h"
#include "platform/win32/ordinary_file.h"
#include "platform/win32/wide_path.h"
#include "platform/win32/errors.h"

#include <algorithm>
#include <windows.h>

namespace platform {

FileTail ReadFileTail(std::string_view path, std::uint64_t offset)
{
    // The journal is read only as an ordinary file of its folder, reached
    // without following a reparse point (a symbolic link, a junction).
    // Shared for writing too: other instances go on appending while it reads.
    std::string resolved;
    os::FileFacts facts;
    const os::Handle opened =
        win32::OpenOrdinaryFileWithin(path, "", FILE_SHARE_READ | FILE_SHARE_WRITE, resolved, facts);
    if (opened == os::kNoHandle)
        throw IoError(kFileNotFound);
    const HANDLE handle = reinterpret_cast<HANDLE>(opened);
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

std::string_view ReadWholeFile(std::string_view path, std::vector<char>& buffer)
{
    CheckPathText(path);
    const HANDLE handle = ::CreateFileW(win32::Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        win32::ThrowLastError();
    LARGE_INTEGER length{};
    if (::GetFileSizeEx(handle, &length) && size_t(length.QuadPart) + 1 > buffer.size())
        buffer.resize(std::max(size_t(length.QuadPart) + 1, buffer.size() * 2));
    if (buffer.empty())
        buffer.resize(4096);
    size_t size = 0;
    for (;;) {
        if (size == buffer.size())
            buffer.resize(buffer.size() * 2);
        const DWORD chunk = DWORD(std::min<size_t>(buffer.size() - size, 1u << 30));
        DWORD got = 0;
        if (!::ReadFile(handle, buffer.data() + size, chunk, &got, nullptr)) {
            const DWORD err = ::GetLastError();
            ::CloseHandle(handle);
            throw ErrorForSystemError(err);
        }
        if (got == 0)
            break;
        size += got;
    }
    ::CloseHandle(handle);
    return {buffer.data(), size};
}

} // namespace platform
