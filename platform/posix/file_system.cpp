#include "file_system.h"

#include "folders.h"
#include "io_error.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <memory>
#include <unistd.h>

namespace platform {

namespace {

bool Exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The entry of `folder` equal to `name` but for letter case, first in byte
// order; empty when there is none.
std::string FindIgnoringCase(const std::string& folder, std::string_view name)
{
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
    if (!dir)
        return {};
    std::string best;
    while (const dirent* entry = ::readdir(dir.get())) {
        std::string_view candidate(entry->d_name);
        if (EqualsIgnoringAsciiCase(candidate, name) && (best.empty() || candidate < best))
            best.assign(candidate);
    }
    return best;
}

} // namespace

std::string ResolvePath(std::string_view path)
{
    std::string whole(path);
    if (whole.find('\0') != std::string::npos || Exists(whole))
        return whole;

    std::string resolved;
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        if (slash == std::string_view::npos)
            slash = path.size();
        std::string_view part = path.substr(pos, slash - pos);
        if (!part.empty() && part != "." && part != "..") {
            std::string candidate = resolved + std::string(part);
            if (!Exists(candidate)) {
                std::string found = FindIgnoringCase(resolved, part);
                if (found.empty()) {
                    // Not there in any case: keep the rest as written.
                    resolved.append(path.substr(pos));
                    return resolved;
                }
                candidate = resolved + found;
            }
            resolved = std::move(candidate);
        } else {
            resolved.append(part);
        }
        if (slash < path.size())
            resolved.push_back('/');
        pos = slash + 1;
    }
    return resolved;
}

std::optional<std::string> FindFile(std::string_view path)
{
    if (path.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::string resolved = ResolvePath(path);
    struct stat st {};
    if (::stat(resolved.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return std::nullopt;
    return resolved;
}

std::vector<std::string> ListFiles(std::string_view folder)
{
    CheckPathText(folder);
    const std::string resolved = ResolvePath(folder);
    std::vector<std::string> names;
    if (const int err = ReadFolder(resolved, EntryKind::File, names)) {
        // The folder listed is itself a folder on the path: when it is
        // missing, that is "Invalid filename", not "File not found".
        if (err == ENOENT)
            throw IoError(kInvalidFilename);
        ThrowErrno(err, resolved);
    }
    return names;
}

void EraseFile(std::string_view path)
{
    CheckPathText(path);
    const std::string resolved = ResolvePath(path);
    struct stat st {};
    if (::lstat(resolved.c_str(), &st) != 0)
        ThrowErrno(errno, resolved);
    if (S_ISDIR(st.st_mode))
        throw IoError(kAccessDenied);
    if (!S_ISLNK(st.st_mode) && IsReadOnly(st))
        throw IoError(kAccessDenied);
    if (::unlink(resolved.c_str()) != 0)
        ThrowErrno(errno, resolved);
}

} // namespace platform
