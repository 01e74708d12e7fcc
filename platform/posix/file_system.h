#pragma once

#include "platform/file_system.h"

#include <string>
#include <string_view>
#include <sys/stat.h>

// What the POSIX parts of the platform add to platform/file_system.h.
namespace platform {

// ResolvePath; when the path exists as written, `asWritten` is set to what
// lstat says of it, else to all zeros (no file type).
std::string ResolvePath(std::string_view path, struct stat* asWritten);

// The read-only attribute of Windows: no write permission bit set at all.
// It holds for every user, root too. (On Windows it is the file's own
// attribute.)
inline bool IsReadOnly(const struct stat& st)
{
    return (st.st_mode & 0222) == 0;
}

} // namespace platform
