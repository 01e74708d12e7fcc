#include "file_snapshot.h"

#include "file_system.h"
#include "io_error.h"
#include "win32/wide_path.h"
#include "win32/errors.h"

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

} // namespace platform
