#include "platform/file_lock.h"

#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/line_block.h"
#include "platform/lock_wait.h"
#include "platform/win32/owned_handle.h"
#include "platform/win32/wide_path.h"
#include "platform/win32/errors.h"
#include "platform/win32/within.h"

#include <windows.h>

#include <cwchar>

namespace platform {

// On Windows the lock is a named mutex of the user's session, named after
// the file's identity (volume serial number and file index), so every
// instance reaching the file by whatever path waits on the same one. No
// handle is kept on the file itself, as a LockFileEx range would need:
// Windows replaces no file while a handle to it is open, and the rewrite
// renames over the log. When a holder ends without letting go, the system
// hands the mutex on (WAIT_ABANDONED). A mutex belongs to the thread that
// took it, so the lock is let go by that thread; instances on other
// machines sharing the folder are not kept apart.
struct FileLock::Held {
    std::string path;
    FileStamp file; // the identity the mutex is named after
    win32::OwnedHandle mutex{nullptr};
    bool owned = false;

    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held()
    {
        if (owned)
            ::ReleaseMutex(mutex.get());
    }
};

FileLock::FileLock() = default;
FileLock::~FileLock() = default;
FileLock::FileLock(FileLock&&) noexcept = default;
FileLock& FileLock::operator=(FileLock&&) noexcept = default;

namespace {

std::wstring MutexName(const FileStamp& file)
{
    wchar_t name[64];
    std::swprintf(name, 64, L"quellnor-file-lock-%016llx-%016llx", static_cast<unsigned long long>(file.device),
                  static_cast<unsigned long long>(file.inode));
    return name;
}

} // namespace

FileLock FileLock::Take(std::string_view path, std::string_view within)
{
    CheckPathText(path);
    auto held = std::make_unique<Held>();
    held->path = ResolvePath(path);
    win32::RequireWithin(held->path, within);
    const DWORD attributes = ::GetFileAttributesW(win32::Wide(held->path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD err = ::GetLastError();
        if (err == ERROR_FILE_NOT_FOUND)
            return FileLock();
        throw ErrorForSystemError(err);
    }
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
        throw IoError(kAccessDenied);
    held->file = StampOf(held->path);
    if (!held->file.exists) // gone since the look
        return FileLock();
    held->mutex = win32::OwnedHandle(::CreateMutexW(nullptr, FALSE, MutexName(held->file).c_str()));
    if (!held->mutex.valid())
        win32::ThrowLastError();
    const bool taken = WaitForLock([&] {
        const DWORD waited = ::WaitForSingleObject(held->mutex.get(), 0);
        if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED)
            return true;
        if (waited != WAIT_TIMEOUT)
            throw ErrorForSystemError(::GetLastError());
        return false;
    });
    if (!taken)
        throw InUseError(held->path);
    held->owned = true;
    FileLock lock;
    lock.held_ = std::move(held);
    return lock;
}

std::optional<FileStamp> FileLock::StampWhileNamed(const Held& held)
{
    const FileStamp stamp = StampOf(held.path);
    if (!stamp.exists || stamp.device != held.file.device || stamp.inode != held.file.inode)
        return std::nullopt;
    return stamp;
}

std::uint64_t FileLock::HashOfContent(const Held& held)
{
    return HashFile(held.path);
}

} // namespace platform
