#include "hostile_folder.h"

#include "support/temp_folder.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hardening {

std::string Qso(std::string_view day, std::string_view time, std::string_view own, std::string_view worked,
                std::string_view code)
{
    std::string line = "QSO:  3510 CW 2007-08-";
    line.append(day).append(" ").append(time).append(" ").append(own).append(" 599 001 ");
    line.append(worked).append(" 599 010 ###  ").append(code);
    return line;
}

namespace {

void Walk(const std::string& root, const std::string& relative, Tree& tree)
{
    const std::string folder = relative.empty() ? root : root + "/" + relative;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const std::string rel = relative.empty() ? name : relative + "/" + name;
        const std::string full = root + "/" + rel;
        struct stat st {};
        if (::lstat(full.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            tree[rel] = "d";
            Walk(root, rel, tree);
        } else if (S_ISLNK(st.st_mode)) {
            char target[4096];
            const ssize_t n = ::readlink(full.c_str(), target, sizeof target);
            tree[rel] = "l" + std::string(target, n > 0 ? size_t(n) : 0);
        } else if (!S_ISREG(st.st_mode)) {
            tree[rel] = "s"; // a FIFO or a device: never opened
        } else {
            try {
                tree[rel] = "f" + testing_support::ReadBytes(full);
            } catch (const std::exception&) {
                tree[rel] = "?";
            }
        }
    }
    ::closedir(dir);
}

} // namespace

Tree Snapshot(const std::string& root)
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

std::string Review::Run(void (*operation)(review::ReviewState&, const review::ViewSurfaces&))
{
    try {
        operation(state, view.view);
        return "";
    } catch (const platform::IoError& e) {
        return e.what();
    } catch (const platform::ListIndexError& e) {
        return e.what();
    }
}

std::string Review::Change(int line, int code)
{
    try {
        view.logList.SetSelectedIndex(line);
    } catch (const platform::ListIndexError& e) {
        return e.what();
    }
    view.codeChoice.SetSelectedIndex(code);
    return Run(review::ChangeDescription);
}

bool Review::Completed() const
{
    return !view.messages.shown.empty() && view.messages.shown.back().text == review::kAllFilesChecked;
}

int Review::RunToEnd(int limit)
{
    int records = 0;
    for (int i = 0; i < limit && !Completed(); ++i) {
        NextNil();
        if (!view.topLine.IsEmpty() && !Completed())
            ++records;
    }
    return records;
}

bool Symlink(const std::string& target, const std::string& link)
{
    return ::symlink(target.c_str(), link.c_str()) == 0;
}

} // namespace hardening
