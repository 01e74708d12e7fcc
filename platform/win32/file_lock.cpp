#include "file_lock.h"

#include "file_system.h"
#include "io_error.h"
#include "line_block.h"
#include "win32/wide_path.h"

#include <windows.h>

namespace platform {

// On Windows the lock holds the file's name only: a handle kept open on the
// file would make the rewrite's rename over it fail, since Windows replaces
// no open file. Two instances of the program are not kept apart yet.
struct FileLock::Held {
    std::string path;
};

FileLock::FileLock() = default;
FileLock::~FileLock() = default;
FileLock::FileLock(FileLock&&) noexcept = default;
FileLock& FileLock::operator=(FileLock&&) noexcept = default;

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
    FileLock lock;
    lock.held_ = std::move(held);
    return lock;
}

bool FileLock::Holds() const
{
    return held_ != nullptr;
}

FileFingerprint FileLock::Look() const
{
    FileFingerprint seen;
    if (!held_)
        return seen;
    const FileStamp stamp = StampOf(held_->path);
    if (!stamp.exists)
        return seen;
    seen.stamp = stamp;
    seen.hash = HashFile(held_->path);
    return seen;
}

} // namespace platform
