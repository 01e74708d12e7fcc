/*
 * Handles paths and names purely as text, without asking the file system whether anything exists.
 * FolderOf and NameOf cut at the same last separator, and the two comparisons fold case byte by
 * byte through LowerAscii.
 */
#include "platform/file_system.h"

#include "platform/io_error.h"

#include <algorithm>

// Paths and names as text, the same on every system.
namespace platform {

std::string JoinPath(std::string_view folder, std::string_view name)
{
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder);
    path.push_back('/');
    path.append(name);
    return path;
}

std::string FolderOf(std::string_view path)
{
#if defined(_WIN32)
    const size_t slash = path.find_last_of("/\\");
    if (slash == std::string_view::npos)
        return ".";
    if (slash == 2 && path[1] == ':')
        return std::string(path.substr(0, 3)); // a drive's root keeps its separator
#else
    const size_t slash = path.find_last_of('/');
    if (slash == std::string_view::npos)
        return ".";
#endif
    // A slash at position 0 is the root itself and is kept: "/a" gives "/", while "/a/b" gives
    // "/a".
    return std::string(path.substr(0, slash == 0 ? 1 : slash));
}

std::string_view NameOf(std::string_view path)
{
#if defined(_WIN32)
    const size_t slash = path.find_last_of("/\\");
#else
    const size_t slash = path.find_last_of('/');
#endif
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

void CheckPathText(std::string_view path)
{
    // System calls take a path as a C string, which would end at an embedded NUL and name another
    // file.
    if (path.find('\0') != std::string_view::npos)
        throw IoError(kInvalidFilename);
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

bool LessIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = static_cast<unsigned char>(LowerAscii(a[i]));
        const unsigned char y = static_cast<unsigned char>(LowerAscii(b[i]));
        if (x != y)
            return x < y;
    }
    // The folded texts agree up to here, so the shorter goes first; at equal length plain byte
    // order decides, which puts "A" before "a" and leaves only identical texts tied.
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

} // namespace platform
