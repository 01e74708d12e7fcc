/*
 * Reduces a file to its identity (volume serial number and file index), size and last write time,
 * so that two looks can be compared. StampOf opens the path just long enough for StampOfHandle to
 * query it; the OwnedHandle closes it on return or throw.
 */
#include "platform/file_snapshot.h"

#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/win32/handle_stamp.h"
#include "platform/win32/owned_handle.h"
#include "platform/win32/wide_path.h"
#include "platform/win32/errors.h"

#include <windows.h>

namespace platform {

namespace win32 {

FileStamp StampOfHandle(void* file)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(static_cast<HANDLE>(file), &info))
        ThrowLastError();
    FileStamp stamp;
    stamp.exists = true;
    stamp.device = info.dwVolumeSerialNumber;
    // The index comes in two halves: high 1 and low 5 give 0x100000005. Widening before the shift
    // keeps the high half.
    stamp.inode = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    stamp.size = std::int64_t((std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    stamp.modified =
        std::int64_t((std::uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime);
    return stamp;
}

} // namespace win32

FileStamp StampOf(std::string_view path)
{
    CheckPathText(path);
    FileStamp stamp;
    // Asking for no access at all: a look that no sharing refuses.
    const win32::OwnedHandle handle(::CreateFileW(win32::Wide(path).c_str(), 0,
                                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.valid()) {
        // A missing file or folder is an answer, the untouched stamp; other failures are raised.
        const DWORD err = ::GetLastError();
        if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND)
            return stamp;
        throw ErrorForSystemError(err);
    }
    return win32::StampOfHandle(handle.get());
}

} // namespace platform
