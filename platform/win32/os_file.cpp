#include "platform/os_file.h"

#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/win32/ordinary_file.h"
#include "platform/win32/owned_handle.h"
#include "platform/win32/wide_path.h"
#include "platform/win32/errors.h"
#include "platform/win32/within.h"

#include <algorithm>
#include <windows.h>

namespace platform::os {

namespace {

// What the system tells of an open file. Only files on a disk are read: a
// device (CON, NUL, a pipe) could block or never end; such a file, or one
// with any of the `refused` attributes, is refused.
FileFacts FactsOfDiskFile(HANDLE handle, DWORD refused)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | refused)) != 0) {
        if (refused != 0)
            throw NotOrdinaryFile();
        throw IoError(kAccessDenied);
    }
    FileFacts facts;
    facts.id = FileId{info.dwVolumeSerialNumber, (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    facts.size = std::int64_t((std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    facts.modified =
        std::int64_t((std::uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime);
    return facts;
}

} // namespace

Handle OpenRegularFile(std::string_view path, std::string& resolved, FileFacts& facts)
{
    CheckPathText(path);
    resolved = ResolvePath(path);
    // Shared for reading only: while the file is read nobody may write or
    // delete it, and those who try get the sharing violation (32).
    win32::OwnedHandle handle(::CreateFileW(win32::Wide(resolved).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!handle.valid())
        win32::ThrowLastError();
    facts = FactsOfDiskFile(handle.get(), 0);
    return reinterpret_cast<Handle>(handle.release());
}

Handle OpenOrdinaryFileWithin(std::string_view path, std::string_view within, std::string& resolved, FileFacts& facts)
{
    // Shared for reading only, as OpenRegularFile.
    return win32::OpenOrdinaryFileWithin(path, within, FILE_SHARE_READ, resolved, facts);
}

std::size_t ReadSome(Handle handle, char* data, std::size_t size, const std::string&)
{
    DWORD got = 0;
    const DWORD ask = DWORD(std::min<std::size_t>(size, 1u << 30));
    if (!::ReadFile(reinterpret_cast<HANDLE>(handle), data, ask, &got, nullptr))
        win32::ThrowLastError();
    return got;
}

void SeekTo(Handle handle, std::uint64_t offset, const std::string&)
{
    LARGE_INTEGER to{};
    to.QuadPart = LONGLONG(offset);
    if (!::SetFilePointerEx(reinterpret_cast<HANDLE>(handle), to, nullptr, FILE_BEGIN))
        win32::ThrowLastError();
}

void CloseFile(Handle handle, const std::string&)
{
    win32::OwnedHandle(reinterpret_cast<HANDLE>(handle)).Close();
}

} // namespace platform::os

namespace platform::win32 {

os::Handle OpenOrdinaryFileWithin(std::string_view path, std::string_view within, unsigned long share,
                                  std::string& resolved, os::FileFacts& facts)
{
    CheckPathText(path);
    resolved = ResolvePath(path);
    RequireWithin(resolved, within);
    const std::wstring wide = Wide(resolved);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD err = ::GetLastError();
        if (err == ERROR_FILE_NOT_FOUND)
            return os::kNoHandle;
        throw ErrorForSystemError(err);
    }
    constexpr DWORD kNotOrdinary = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    if ((attributes & kNotOrdinary) != 0)
        throw NotOrdinaryFile();
    // The reparse point itself, not what it leads to, when one was put in
    // place since the look: its attributes on the handle refuse it.
    OwnedHandle handle(::CreateFileW(wide.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT,
                                     nullptr));
    if (!handle.valid()) {
        const DWORD err = ::GetLastError();
        if (err == ERROR_FILE_NOT_FOUND)
            return os::kNoHandle;
        throw ErrorForSystemError(err);
    }
    facts = os::FactsOfDiskFile(handle.get(), kNotOrdinary);
    return reinterpret_cast<os::Handle>(handle.release());
}

} // namespace platform::win32

namespace platform::os {

namespace {

// The append lock is one byte far beyond any end the file will reach:
// Windows locks are binding, and one on the records themselves would refuse
// every reader of the file while a record goes in.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

OVERLAPPED At(std::int64_t offset)
{
    OVERLAPPED at{};
    at.Offset = DWORD(std::uint64_t(offset) & 0xFFFFFFFF);
    at.OffsetHigh = DWORD(std::uint64_t(offset) >> 32);
    return at;
}

HANDLE Of(Handle handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

} // namespace

void Discard(Handle handle) noexcept
{
    win32::OwnedHandle(Of(handle)).Discard();
}

Handle OpenForAppend(std::string_view path, std::string_view within, std::string& resolved)
{
    CheckPathText(path);
    resolved = ResolvePath(path);
    win32::RequireWithin(resolved, within);
    const std::wstring wide = win32::Wide(resolved);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    constexpr DWORD kRefused = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kRefused) != 0)
        throw IoError(kAccessDenied); // read-only, a folder or a link
    win32::OwnedHandle file(::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid())
        win32::ThrowLastError();
    if (::GetFileType(file.get()) != FILE_TYPE_DISK)
        throw ErrorForSystemError(ERROR_ACCESS_DENIED);
    return reinterpret_cast<Handle>(file.release());
}

bool TryLockForAppend(Handle handle, const std::string&)
{
    OVERLAPPED lock = At(std::int64_t(kLockOffsetHigh) << 32);
    if (::LockFileEx(Of(handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &lock))
        return true;
    const DWORD err = ::GetLastError();
    if (err != ERROR_LOCK_VIOLATION && err != ERROR_IO_PENDING)
        throw ErrorForSystemError(err);
    return false;
}

void UnlockForAppend(Handle handle) noexcept
{
    OVERLAPPED lock = At(std::int64_t(kLockOffsetHigh) << 32);
    ::UnlockFileEx(Of(handle), 0, 1, 0, &lock);
}

std::int64_t SizeOf(Handle handle, const std::string&)
{
    LARGE_INTEGER end{};
    if (!::GetFileSizeEx(Of(handle), &end))
        win32::ThrowLastError();
    return end.QuadPart;
}

char ByteAt(Handle handle, std::int64_t offset, const std::string&)
{
    char byte = 0;
    DWORD got = 0;
    OVERLAPPED at = At(offset);
    if (!::ReadFile(Of(handle), &byte, 1, &got, &at) || got != 1)
        throw ErrorForSystemError(got == 1 ? ::GetLastError() : ERROR_READ_FAULT);
    return byte;
}

void WriteAtEnd(Handle handle, std::int64_t size, std::string_view bytes, const std::string&)
{
    size_t written = 0;
    while (written < bytes.size()) {
        DWORD put = 0;
        OVERLAPPED at = At(size + std::int64_t(written));
        if (!::WriteFile(Of(handle), bytes.data() + written, DWORD(bytes.size() - written), &put, &at) || put == 0)
            throw ErrorForSystemError(put == 0 && ::GetLastError() == ERROR_SUCCESS ? ERROR_DISK_FULL
                                                                                    : ::GetLastError());
        written += put;
    }
}

void FlushFile(Handle handle, const std::string&)
{
    if (!::FlushFileBuffers(Of(handle)))
        win32::ThrowLastError();
}

void CutTo(Handle handle, std::int64_t size) noexcept
{
    LARGE_INTEGER old{};
    old.QuadPart = size;
    if (::SetFilePointerEx(Of(handle), old, nullptr, FILE_BEGIN))
        ::SetEndOfFile(Of(handle));
}

void FlushFolderOf(const std::string&) noexcept
{
    // Windows makes a new file's name durable with the file.
}

} // namespace platform::os
