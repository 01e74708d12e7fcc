/*
 * Turns system error numbers into exceptions that carry a classic code and its text. ThrowErrno
 * maps the number through CodeForErrno, and the IoError constructor builds the message from the
 * resulting code alone, so the path steers the mapping but does not appear in the text.
 */
#include "io_error.h"

#include <cerrno>
#include <sys/stat.h>

namespace platform {

IoError::IoError(int code) : std::runtime_error(TextFor(code)), code_(code) {}

std::string IoError::TextFor(int code)
{
    switch (code) {
    case kFileNotFound: return "File not found";
    case kInvalidFilename: return "Invalid filename";
    case kTooManyOpenFiles: return "Too many open files";
    case kAccessDenied: return "File access denied";
    default: return "I/O error " + std::to_string(code);
    }
}

ListIndexError::ListIndexError(int index)
    : std::out_of_range("List index out of bounds (" + std::to_string(index) + ")"), index_(index)
{
}

namespace {

// True when the folder part of `path` exists as a folder.
bool ParentFolderExists(std::string_view path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string_view::npos)
        return true; // relative to the current folder, which exists
    std::string parent(path.substr(0, slash));
    // For "/x" the part before the slash is empty, and stat fails on an empty path.
    if (parent.empty())
        parent = "/";
    struct stat st {};
    // stat follows links, so a link to a folder counts as one.
    return ::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

int CodeForErrno(int err, std::string_view path)
{
    switch (err) {
    // For "/a/b", ENOENT gives 2 if /a is a folder, otherwise 3.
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

void ThrowErrno(int err, std::string_view path)
{
    throw IoError(CodeForErrno(err, path));
}

} // namespace platform
