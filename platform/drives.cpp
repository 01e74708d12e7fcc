#include "platform/drives.h"

#include "platform/file_system.h"

namespace platform {

namespace {

bool IsSeparator(char c)
{
#if defined(_WIN32)
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

} // namespace

bool IsUnder(std::string_view folder, std::string_view root)
{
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
        if (IsUnder(folder, drives[i].root) && (best < 0 || drives[i].root.size() > drives[size_t(best)].root.size()))
            best = int(i);
    }
    return best;
}

} // namespace platform
