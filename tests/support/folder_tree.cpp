/*
 * Records a folder as relative paths mapped to a kind letter plus content, so that two states
 * compare by plain string equality. SnapshotTree fills the map through the recursive Walk, and
 * Differences names the paths added, removed or changed between two such maps.
 */
#include "support/folder_tree.h"

#include "platform/file_system.h"
#include "support/temp_folder.h"

#include <algorithm>
#include <filesystem>

namespace testing_support {

namespace {

namespace fs = std::filesystem;

void Walk(const std::string& root, const std::string& relative, Tree& tree)
{
    const std::string folder = relative.empty() ? root : platform::JoinPath(root, relative);
    std::error_code ec;
    // An error from opening or advancing ends this folder's listing without throwing, so a missing
    // root gives an empty tree.
    for (auto it = fs::directory_iterator(FsPath(folder), ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const std::string name = FromFsPath(it->path().filename());
        const std::string rel = relative.empty() ? name : platform::JoinPath(relative, name);
        const std::string full = platform::JoinPath(root, rel);
        std::error_code statError;
        // Does not follow links: a link to a folder is recorded as a link and not entered, so link
        // cycles cannot recurse forever.
        const fs::file_status status = fs::symlink_status(it->path(), statError);
        if (statError)
            continue;
        // The kind's letter, then what identifies the entry's content.
        std::string& recorded = tree[rel];
        if (fs::is_directory(status)) {
            recorded.assign(1, 'd');
            Walk(root, rel, tree);
        } else if (fs::is_symlink(status)) {
            std::error_code linkError;
            recorded.assign(1, 'l').append(FromFsPath(fs::read_symlink(it->path(), linkError)));
        } else if (!fs::is_regular_file(status)) {
            recorded.assign(1, 's');
        } else {
            try {
                recorded.assign(1, 'f').append(ReadBytes(full));
            } catch (const std::exception&) {
                // Replaces the 'f' already assigned when ReadBytes throws.
                recorded.assign(1, '?');
            }
        }
    }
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
    // Only additions are left to find here, so no path is listed twice; sorting then merges both
    // passes.
    for (const auto& [path, entry] : after)
        if (!before.count(path))
            paths.push_back(path);
    std::sort(paths.begin(), paths.end());
    return paths;
}

} // namespace testing_support
