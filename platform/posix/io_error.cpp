#include "io_error.h"

#include "file_system.h"

#include <cerrno>
#include <sys/stat.h>

namespace platform {

IoError::IoError(int code) : std::runtime_error(TextFor(code)), code_(code) {}

IoError::IoError(int code, const std::string& text) : std::runtime_error(text), code_(code) {}

IoError IoError::FromSystem(int err)
{
    std::string text("I/O error ");
    text += std::to_string(err);
    return IoError(err, text);
}

IoError IoError::WithText(int code, std::string text)
{
    return IoError(code, text);
}

std::string IoError::TextFor(int code)
{
    switch (code) {
    case kFileNotFound: return "File not found";
    case kInvalidFilename: return "Invalid filename";
    case kTooManyOpenFiles: return "Too many open files";
    case kAccessDenied: return "File access denied";
    default: {
        std::string text("I/O error ");
        text += std::to_string(code);
        return text;
    }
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

IoError NotEnoughMemoryToRead(std::string_view path)
{
    return IoError::WithText(kNotEnoughMemory, "Not enough memory to read " + std::string(NameOf(path)));
}

} // namespace platform
