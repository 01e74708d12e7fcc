/*
 * Appends one record to a file, creating it if needed, as a single step among writers that take
 * the same lock. The order matters: lock, measure the end, write, flush, unlock. A failed write or
 * flush cuts the file back to its measured size before the error is raised.
 */
#include "platform/record_append.h"

#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/win32/wide_path.h"

#include <string>
#include <windows.h>

namespace platform {

namespace {

// The lock is one byte far beyond any end the file will reach: Windows
// locks are binding, and one on the records themselves would refuse every
// reader of the file while a record goes in.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

OVERLAPPED At(std::int64_t offset)
{
    OVERLAPPED at{};
    at.Offset = DWORD(std::uint64_t(offset) & 0xFFFFFFFF);
    at.OffsetHigh = DWORD(std::uint64_t(offset) >> 32);
    return at;
}

} // namespace

void AppendRecord(std::string_view path, std::string_view header, std::string_view record)
{
    CheckPathText(path);
    const std::string resolved = ResolvePath(path);
    const std::wstring wide = win32::Wide(resolved);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    constexpr DWORD kRefused = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    // Failed attributes are let through: a missing file is created by OPEN_ALWAYS below, and other
    // troubles show up when opening.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kRefused) != 0)
        throw IoError(kAccessDenied); // read-only, a folder or a link
    const HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                      nullptr);
    if (file == INVALID_HANDLE_VALUE)
        win32::ThrowLastError();
    // Raises and never returns. The error is passed by value, so CloseHandle can't disturb it.
    const auto fail = [&](DWORD err) {
        ::CloseHandle(file); // lets go of the lock too
        throw ErrorForSystemError(err);
    };
    if (::GetFileType(file) != FILE_TYPE_DISK)
        fail(ERROR_ACCESS_DENIED);
    OVERLAPPED lock = At(std::int64_t(kLockOffsetHigh) << 32);
    // Without LOCKFILE_FAIL_IMMEDIATELY this waits until the current holder lets go.
    if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &lock))
        fail(::GetLastError());

    LARGE_INTEGER end{};
    if (!::GetFileSizeEx(file, &end))
        fail(::GetLastError());
    // Measured only under the lock; a size taken earlier could be stale and the record would
    // overwrite another's.
    const std::int64_t size = end.QuadPart;
    std::string bytes;
    // The header goes only into an empty file, whether just created or already there.
    if (size == 0) {
        bytes = header;
    } else {
        char last = '\n';
        DWORD got = 0;
        OVERLAPPED at = At(size - 1);
        if (!::ReadFile(file, &last, 1, &got, &at) || got != 1)
            fail(got == 1 ? ::GetLastError() : ERROR_READ_FAULT);
        // A last line left without its end is closed first: after "abc" the bytes begin with
        // "\r\n", so the record starts its own line.
        if (last != '\n')
            bytes = "\r\n";
    }
    bytes += record;

    // Must run while the lock is held, or the cut could remove a record another writer added
    // since.
    const auto takeBack = [&](DWORD err) {
        LARGE_INTEGER old{};
        old.QuadPart = size;
        if (::SetFilePointerEx(file, old, nullptr, FILE_BEGIN))
            ::SetEndOfFile(file);
        fail(err);
    };
    size_t written = 0;
    while (written < bytes.size()) {
        DWORD put = 0;
        OVERLAPPED at = At(size + std::int64_t(written));
        // A write may take only part: with size 100 and 30 bytes written, the next goes to offset
        // 130. Zero bytes without an error counts as a full disk, which also keeps the loop from
        // spinning.
        if (!::WriteFile(file, bytes.data() + written, DWORD(bytes.size() - written), &put, &at) || put == 0)
            takeBack(put == 0 && ::GetLastError() == ERROR_SUCCESS ? ERROR_DISK_FULL : ::GetLastError());
        written += put;
    }
    if (!::FlushFileBuffers(file))
        takeBack(::GetLastError());
    lock = At(std::int64_t(kLockOffsetHigh) << 32);
    ::UnlockFileEx(file, 0, 1, 0, &lock);
    if (!::CloseHandle(file))
        win32::ThrowLastError();
}

} // namespace platform
