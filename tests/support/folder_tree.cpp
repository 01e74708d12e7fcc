#include "support/folder_tree.h"

#include "platform/file_system.h"
#include "support/temp_folder.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testing_support {

namespace {

void Walk(const std::string& root, const std::string& relative, Tree& tree)
{
    const std::string folder = relative.empty() ? root : platform::JoinPath(root, relative);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const std::string rel = relative.empty() ? name : platform::JoinPath(relative, name);
        const std::string full = platform::JoinPath(root, rel);
        struct stat st {};
        if (::lstat(full.c_str(), &st) != 0)
            continue;
        // The kind's letter, then what identifies the entry's content.
        std::string& recorded = tree[rel];
        if (S_ISDIR(st.st_mode)) {
            recorded.assign(1, 'd');
            Walk(root, rel, tree);
        } else if (S_ISLNK(st.st_mode)) {
            char target[4096];
            const ssize_t n = ::readlink(full.c_str(), target, sizeof target);
            recorded.assign(1, 'l').append(target, n > 0 ? size_t(n) : 0);
        } else if (!S_ISREG(st.st_mode)) {
            recorded.assign(1, 's');
        } else {
            try {
                recorded.assign(1, 'f').append(ReadBytes(full));
            } catch (const std::exception&) {
                recorded.assign(1, '?');
            }
        }
    }
    ::closedir(dir);
}

} // namespace

Tree SnapshotTree(const std::string& root)
{
    Tree tree;
    Walk(root, "", tree);
    return tree;
}

std::vector<std::string> Differences(const Tree& before, const Tree& after)
{
    std::vector<std::string> paths;
    for (const auto& [path, entry] : before) {
        const auto it = after.find(path);
        if (it == after.end() || it->second != entry)
            paths.push_back(path);
    }
    for (const auto& [path, entry] : after)
        if (!before.count(path))
            paths.push_back(path);
    std::sort(paths.begin(), paths.end());
    return paths;
}

} // namespace testing_support
