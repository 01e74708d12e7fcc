/*
 * Lists the visible files or subfolders of one folder, sorted ignoring ASCII case, and tells the
 * current folder. ReadFolder returns Windows error numbers, 0 for success, and leaves it to its
 * caller to raise them.
 */
#include "platform/folders.h"

#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/win32/wide_path.h"

#include <algorithm>
#include <windows.h>

namespace platform {

int ReadFolder(const std::string& folder, EntryKind kind, std::vector<std::string>& names)
{
    std::wstring pattern;
    try {
        pattern = win32::Wide(folder);
    } catch (const IoError&) {
        // A name that can't be converted is reported like the other failures, as a number.
        return ERROR_INVALID_NAME;
    }
    // "C:\logs" becomes "C:\logs\*" and "C:\" becomes "C:\*"; an empty folder gives "*", the
    // current one.
    if (!pattern.empty() && pattern.back() != L'/' && pattern.back() != L'\\')
        pattern.push_back(L'\\');
    pattern.push_back(L'*');
    WIN32_FIND_DATAW entry{};
    const HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr,
                                           FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE)
        return int(::GetLastError());
    // Hidden are names beginning with "." (so the rewrite's temporary files)
    // and what has the hidden or system attribute.
    constexpr DWORD kHidden = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    const bool folders = kind == EntryKind::Folder;
    do {
        const bool isFolder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // The dot test also drops "." and "..". In this loop `continue` still runs FindNextFileW.
        if (entry.cFileName[0] == L'.' || (entry.dwFileAttributes & kHidden) != 0 || isFolder != folders)
            continue;
        names.push_back(win32::Narrow(entry.cFileName));
    } while (::FindNextFileW(find, &entry));
    const DWORD err = ::GetLastError();
    ::FindClose(find);
    // Any other error means the listing broke off: `names` is then partial and unsorted.
    if (err != ERROR_NO_MORE_FILES)
        return int(err);
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return LessIgnoringAsciiCase(a, b); });
    return 0;
}

std::string CurrentFolder()
{
    wchar_t buffer[32768];
    const DWORD n = ::GetCurrentDirectoryW(32768, buffer);
    // A result of at least the buffer's size is the length needed, with no path stored.
    if (n == 0 || n >= 32768)
        return "C:\\";
    return win32::Narrow(std::wstring_view(buffer, n));
}

} // namespace platform
