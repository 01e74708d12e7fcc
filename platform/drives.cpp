/*
 * Takes folder paths apart and builds them purely as text, without asking the system whether
 * anything exists. IsUnder is the shared test of containment: DriveIndexOf uses it to choose among
 * roots, and PartsBelow to refuse a folder outside its root. Dot parts are not resolved, so
 * callers must pass paths in which they do not matter.
 */
#include "platform/drives.h"

#include "platform/file_system.h"

namespace platform {

namespace {

// The separator written between a folder and its parts; either is read on
// Windows.
#if defined(_WIN32)
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

bool IsSeparator(char c)
{
#if defined(_WIN32)
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

#if defined(_WIN32)
bool IsDriveRoot(std::string_view folder)
{
    return folder.size() == 3 && folder[1] == ':' && IsSeparator(folder[2]);
}
#endif

} // namespace

bool IsUnder(std::string_view folder, std::string_view root)
{
    // An empty root holds nothing, and the length test keeps the loop's reads of the folder in
    // range. A matching prefix is not enough: /media/usb2 is not under /media/usb, because the
    // character after the prefix is no separator.
    if (root.empty() || folder.size() < root.size())
        return false;
    for (size_t i = 0; i < root.size(); ++i) {
#if defined(_WIN32)
        // "c:/" is "C:\": drive letters ignore case, either separator will do.
        const bool same = IsSeparator(root[i]) ? IsSeparator(folder[i]) : LowerAscii(root[i]) == LowerAscii(folder[i]);
#else
        const bool same = root[i] == folder[i];
#endif
        if (!same)
            return false;
    }
    // A root ending in its separator ("/", "C:\") holds all that begins so.
    return folder.size() == root.size() || IsSeparator(root.back()) || IsSeparator(folder[root.size()]);
}

int DriveIndexOf(const std::vector<Drive>& drives, std::string_view folder)
{
    int best = -1;
    for (size_t i = 0; i < drives.size(); ++i) {
        // With / and /media/usb both holding the folder, the longer root wins; among equally long
        // ones the first in the list stays.
        if (IsUnder(folder, drives[i].root) && (best < 0 || drives[i].root.size() > drives[size_t(best)].root.size()))
            best = int(i);
    }
    return best;
}

std::string RootOf(std::string_view folder)
{
#if defined(_WIN32)
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (folder.size() >= 2 && letter(folder[0]) && folder[1] == ':')
        return std::string(folder.substr(0, 2)) + kSeparator;
    // The first round passes the server's name, the second the share's: \\srv\share\logs stops at
    // index 11 and gives \\srv\share. A path that ends sooner is returned whole.
    if (folder.size() >= 2 && IsSeparator(folder[0]) && IsSeparator(folder[1])) {
        // "\\\\server\\share": up to the separator after the share's name.
        size_t end = 2;
        for (int part = 0; part < 2; ++part) {
            while (end < folder.size() && IsSeparator(folder[end]))
                ++end;
            while (end < folder.size() && !IsSeparator(folder[end]))
                ++end;
        }
        return std::string(folder.substr(0, end));
    }
    return {};
#else
    return !folder.empty() && folder[0] == '/' ? "/" : "";
#endif
}

std::string SubfolderOf(std::string_view parent, std::string_view name)
{
    std::string path(parent);
    // The test keeps a root's own separator from being doubled: / and logs give /logs. An empty
    // parent also gives /logs.
    if (path.empty() || !IsSeparator(path.back()))
        path += kSeparator;
    path.append(name);
    return path;
}

std::vector<std::string> PartsBelow(std::string_view root, std::string_view folder)
{
    std::vector<std::string> parts;
    if (!IsUnder(folder, root))
        return parts;
    size_t pos = root.size();
    while (pos < folder.size()) {
        size_t end = pos;
        while (end < folder.size() && !IsSeparator(folder[end]))
            ++end;
        // Equal positions mean a leading or doubled separator: below /media/usb, the folder
        // /media/usb//a/b gives a and b.
        if (end > pos)
            parts.emplace_back(folder.substr(pos, end - pos));
        pos = end + 1;
    }
    return parts;
}

std::string WithoutTrailingSeparator(std::string_view folder)
{
    std::string path(folder);
#if defined(_WIN32)
    while (path.size() > 1 && IsSeparator(path.back()) && !IsDriveRoot(path))
#else
    while (path.size() > 1 && IsSeparator(path.back()))
#endif
        path.pop_back();
    return path;
}

std::string WithTrailingSeparator(std::string_view folder)
{
    std::string path(folder);
    if (path.empty() || !IsSeparator(path.back()))
        path += kSeparator;
    return path;
}

} // namespace platform
