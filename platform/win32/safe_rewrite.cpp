#include "platform/safe_rewrite.h"

#include "platform/rewrite_writer.h"

#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/win32/owned_handle.h"
#include "platform/win32/wide_path.h"
#include "platform/win32/errors.h"
#include "platform/win32/within.h"
#include "platform/win32/handle_stamp.h"

#include <algorithm>
#include <cstdio>
#include <windows.h>

namespace platform {

IoError SystemError(int error, std::string_view)
{
    return ErrorForSystemError(DWORD(error));
}

namespace {

// Writes the content and makes it durable; gives the hash of its bytes.
std::uint64_t WriteContent(HANDLE file, const ContentWriter& content)
{
    LineWriter writer(
        [file](const char* data, size_t size) {
            DWORD put = 0;
            if (!::WriteFile(file, data, DWORD(std::min<size_t>(size, 1u << 30)), &put, nullptr))
                win32::ThrowLastError();
            return size_t(put);
        },
        {});
    content(writer);
    writer.Flush();
    const auto& f = fault::Current();
    if (f.step == fault::Step::Flush)
        throw SystemError(f.error, {});
    if (!::FlushFileBuffers(file))
        win32::ThrowLastError();
    return writer.Hash();
}

// Renames `from` over `to` in one step. Windows replaces no file that is
// open, so a brief look at the old one by another program (a second
// instance reading its stamp, a virus scanner, an indexer) refuses the
// rename for that moment: it is tried again for about three quarters of a
// second before the refusal counts. GetLastError() tells why it failed.
bool ReplaceWith(const std::wstring& from, const std::wstring& to)
{
    for (int attempt = 0;; ++attempt) {
        if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        const DWORD err = ::GetLastError();
        if ((err != ERROR_ACCESS_DENIED && err != ERROR_SHARING_VIOLATION) || attempt == 40) {
            ::SetLastError(err);
            return false;
        }
        ::Sleep(attempt < 10 ? 1 : 25);
    }
}

// The mark a temporary file gets as it is made, besides its name: the
// sweep of leftovers erases no file without both attributes. (The
// temporary attribute would say more, but not every file system keeps it.)
constexpr DWORD kMark = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// A fresh marked file in `folder` named as temporary files are; the
// handle, or INVALID_HANDLE_VALUE with GetLastError() telling why.
HANDLE CreateTemporary(const std::string& folder, std::wstring& name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = win32::Wide(folder + "/" + NewTemporaryName());
        // Shared with nobody while it is written: no sweep of leftovers
        // can delete it (RemoveLeftoverTemporaryFiles).
        const HANDLE file =
            ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, kMark, nullptr);
        if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS)
            return file;
    }
    return INVALID_HANDLE_VALUE;
}

} // namespace

FileFingerprint RewriteFile(std::string_view path, std::string_view within, const ContentWriter& content)
{
    CheckPathText(path);
    const std::string named = ResolvePath(path);
    win32::RequireWithin(named, within);
    const std::wstring target = win32::Wide(named);

    // Checked before anything is written.
    WIN32_FILE_ATTRIBUTE_DATA old{};
    const bool exists = ::GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &old);
    const DWORD attributes = old.dwFileAttributes;
    if (exists) {
        if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0)
            throw IoError(kAccessDenied);
        // Asking to write it tells what the system would say to the
        // rewrite: the sharing violation (32) while anyone reads it, or
        // access denied by its rights.
        win32::OwnedHandle probe(::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!probe.valid())
            win32::ThrowLastError();
    } else if (::GetLastError() != ERROR_FILE_NOT_FOUND) {
        win32::ThrowLastError();
    }

    std::wstring temp;
    win32::OwnedHandle file(CreateTemporary(FolderOf(named), temp));
    if (!file.valid()) {
        if (::GetLastError() == ERROR_ACCESS_DENIED)
            throw NoNewFileError(named);
        win32::ThrowLastError();
    }

    FileFingerprint written;
    try {
        written.hash = WriteContent(file.get(), content);
        if (exists && !::SetFileTime(file.get(), &old.ftCreationTime, nullptr, nullptr))
            win32::ThrowLastError();
        written.stamp = win32::StampOfHandle(file.get());
        file.Close();
        const auto& f = fault::Current();
        if (f.step == fault::Step::Rename)
            throw SystemError(f.error, {});
        // The new content takes the old file's attributes (a new file: none,
        // not the temporary file's hidden one) and its creation time, then
        // its name, in one rename: a process killed at any moment leaves
        // the old file or the new one. (ReplaceFileW, which would carry the
        // rights over too, takes several steps.)
        if (!::SetFileAttributesW(temp.c_str(), exists ? attributes : FILE_ATTRIBUTE_NORMAL) ||
            !ReplaceWith(temp, target))
            win32::ThrowLastError();
    } catch (...) {
        file.Discard();
        ::DeleteFileW(temp.c_str());
        throw;
    }
    return written;
}


void RemoveLeftoverTemporaryFiles(std::string_view folder)
{
    // A temporary file that a living writer still has open is shared with
    // nobody, so Windows refuses to delete it: what goes is what was left.
    const auto sweep = [](const std::string& where) {
        WIN32_FIND_DATAW entry{};
        std::wstring pattern;
        try {
            pattern = win32::Wide(JoinPath(where, std::string(kTemporaryPrefix) + "*"));
        } catch (const IoError&) {
            return;
        }
        const HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                               nullptr, 0);
        if (find == INVALID_HANDLE_VALUE)
            return;
        std::vector<std::wstring> names;
        do {
            if ((entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
                (entry.dwFileAttributes & kMark) == kMark && IsTemporaryName(win32::Narrow(entry.cFileName)))
                names.emplace_back(entry.cFileName);
        } while (::FindNextFileW(find, &entry));
        ::FindClose(find);
        const std::wstring base = win32::Wide(where) + L"\\";
        for (const std::wstring& name : names)
            ::DeleteFileW((base + name).c_str());
    };
    if (folder.empty() || folder.find('\0') != std::string_view::npos)
        return;
    const std::string root(folder);
    sweep(root);
    sweep(JoinPath(root, "missed"));
}

} // namespace platform
