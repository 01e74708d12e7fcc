/*
 * Lists the subfolders or the ordinary files of one folder, sorted without regard to ASCII case,
 * and names the current folder. ReadFolder returns the errno of a failed open instead of throwing,
 * so that a caller such as ListFiles can choose the error.
 */
#include "platform/folders.h"

#include "platform/file_system.h"
#include "platform/io_error.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

int ReadFolder(const std::string& folder, EntryKind kind, std::vector<std::string>& names)
{
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return errno;
    const unsigned char wanted = kind == EntryKind::Folder ? DT_DIR : DT_REG;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name(entry->d_name);
        if (name.empty() || name[0] == '.')
            continue; // hidden, and "." and ".."
        bool match = entry->d_type == wanted;
        // Some file systems do not tell the type, and a link counts as what it points to; stat
        // settles both, and a broken link is left out.
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat st {};
            const std::string full = JoinPath(folder == "/" ? "" : folder, name);
            match = ::stat(full.c_str(), &st) == 0 && (kind == EntryKind::Folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode));
        }
        if (match)
            names.emplace_back(name);
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return LessIgnoringAsciiCase(a, b); });
    return 0;
}

std::string CurrentFolder()
{
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer))
        return buffer;
    return "/";
}

} // namespace platform
