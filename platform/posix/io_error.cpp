/*
 * Turns errno values into the program's error codes and exceptions. ThrowErrno throws what
 * ErrorForErrno builds, which takes its number from CodeForErrno for the errnos it lists and
 * leaves the others to IoError::FromSystem.
 */
#include "platform/io_error.h"

#include "platform/posix/file_system.h"
#include "platform/posix/errors.h"

#include <cerrno>
#include <sys/stat.h>

namespace platform {

namespace {

// True when the folder part of `path` exists as a folder.
bool ParentFolderExists(std::string_view path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string_view::npos)
        return true; // relative to the current folder, which exists
    std::string parent(path.substr(0, slash));
    // For "/a.txt" the cut at the slash leaves nothing, so the root is put back.
    if (parent.empty())
        parent.assign(1, '/');
    struct stat st {};
    return ::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

int CodeForErrno(int err, std::string_view path)
{
    switch (err) {
    case ENOENT: return ParentFolderExists(path) ? kFileNotFound : kInvalidFilename;
    case ENOTDIR:
    case ENAMETOOLONG: return kInvalidFilename;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return kAccessDenied;
    default: return err;
    }
}

IoError ErrorForErrno(int err, std::string_view path)
{
    // Keep these cases in step with CodeForErrno: an errno mapped there but not listed here would
    // reach FromSystem and lose its classic code.
    switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case EMFILE:
    case ENFILE:
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return IoError(CodeForErrno(err, path));
    default: return IoError::FromSystem(err); // keeps the system's meaning
    }
}

void ThrowErrno(int err, std::string_view path)
{
    throw ErrorForErrno(err, path);
}

} // namespace platform
