#include "platform/drives.h"

namespace platform {

bool IsUnder(std::string_view folder, std::string_view root)
{
    if (root == "/")
        return !folder.empty() && folder[0] == '/';
    if (folder.substr(0, root.size()) != root)
        return false;
    return folder.size() == root.size() || folder[root.size()] == '/';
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
