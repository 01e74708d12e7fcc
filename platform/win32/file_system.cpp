#include "platform/file_system.h"

#include "platform/folders.h"
#include "platform/io_error.h"
#include "platform/win32/wide_path.h"
#include "platform/win32/errors.h"
#include "platform/win32/within.h"

#include <algorithm>
#include <windows.h>

namespace platform {

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Where the parts of a path begin: after a drive ("C:" or "C:\"), a share
// ("\\server\share\") or a leading separator; 0 for a relative path.
size_t RootLength(std::string_view path)
{
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        size_t pos = 2;
        for (int part = 0; part < 2 && pos < path.size(); ++part) {
            while (pos < path.size() && !IsSeparator(path[pos]))
                ++pos;
            if (pos < path.size())
                ++pos;
        }
        return pos;
    }
    size_t pos = path.size() >= 2 && path[1] == ':' ? 2 : 0;
    while (pos < path.size() && IsSeparator(path[pos]))
        ++pos;
    return pos;
}

} // namespace

bool FolderTellsCaseApart(std::string_view)
{
    // The system ignores letter case in every name it is given.
    return false;
}

std::string ResolvePath(std::string_view path)
{
    // Windows itself finds names ignoring letter case; each part is looked
    // up only to give it as it is written on the disk, as on every system.
    const size_t root = RootLength(path);
    std::string resolved(path.substr(0, root));
    size_t pos = root;
    while (pos < path.size()) {
        size_t end = pos;
        while (end < path.size() && !IsSeparator(path[end]))
            ++end;
        const std::string_view part = path.substr(pos, end - pos);
        if (part.find_first_of("*?") != std::string_view::npos) {
            resolved.append(path.substr(pos)); // wildcards name no file: kept as written
            return resolved;
        }
        if (part.empty() || part == "." || part == "..") {
            resolved.append(part);
        } else {
            WIN32_FIND_DATAW entry{};
            const HANDLE find = ::FindFirstFileExW(win32::Wide(resolved + std::string(part)).c_str(), FindExInfoBasic,
                                                   &entry, FindExSearchNameMatch, nullptr, 0);
            if (find == INVALID_HANDLE_VALUE) {
                resolved.append(path.substr(pos)); // not there in any case
                return resolved;
            }
            ::FindClose(find);
            resolved.append(win32::Narrow(entry.cFileName));
        }
        if (end < path.size())
            resolved.push_back(path[end]);
        pos = end + 1;
    }
    return resolved;
}

std::optional<std::string> FindFile(std::string_view path)
{
    if (path.find('\0') != std::string_view::npos || path.empty())
        return std::nullopt;
    std::string resolved = ResolvePath(path);
    const DWORD attributes = ::GetFileAttributesW(win32::Wide(resolved).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return std::nullopt;
    return resolved;
}

std::vector<std::string> ListFiles(std::string_view folder)
{
    CheckPathText(folder);
    std::vector<std::string> names;
    if (const int err = ReadFolder(ResolvePath(folder), EntryKind::File, names)) {
        // The folder listed is itself a folder on the path: when it is
        // missing, that is "Invalid filename", not "File not found".
        if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND)
            throw IoError(kInvalidFilename);
        throw ErrorForSystemError(DWORD(err));
    }
    return names;
}

void EraseFile(std::string_view path, std::string_view within)
{
    CheckPathText(path);
    const std::string named = ResolvePath(path);
    win32::RequireWithin(named, within);
    const std::wstring wide = win32::Wide(named);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        win32::ThrowLastError();
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0)
        throw IoError(kAccessDenied);
    // A file some reader holds open gives the sharing violation (32).
    if (!::DeleteFileW(wide.c_str()))
        win32::ThrowLastError();
}

// The system itself ignores letter case here: every lookup is the plain one.
std::optional<std::string> FolderNames::FindFile(std::string_view folder, std::string_view name)
{
    return platform::FindFile(JoinPath(folder, name));
}

std::string FolderNames::ResolvePath(std::string_view folder, std::string_view name)
{
    return platform::ResolvePath(JoinPath(folder, name));
}

bool FolderNames::Absent(std::string_view, std::string_view) { return false; }

void FolderNames::Forget() {}

} // namespace platform
