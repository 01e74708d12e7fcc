#include "platform/io_error.h"

#include "platform/file_system.h"
#include "platform/win32/wide_path.h"

#include <windows.h>

namespace platform {

int CodeForSystemError(unsigned long err)
{
    switch (err) {
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY: return kInvalidFilename;
    case ERROR_WRITE_PROTECT: return kAccessDenied;
    default: return int(err);
    }
}

IoError ErrorForSystemError(unsigned long err)
{
    return IoError(CodeForSystemError(err));
}

namespace win32 {

std::wstring Wide(std::string_view name)
{
    if (name.empty())
        return {};
    // No file system of Windows takes a name longer than 255 characters;
    // some report such a part as a missing file rather than a bad name.
    size_t part = 0;
    for (const char c : name) {
        part = (c == '/' || c == '\\') ? 0 : part + 1;
        if (part > kLongestName)
            throw IoError(kInvalidFilename);
    }
    const int size = int(name.size());
    const int count = ::MultiByteToWideChar(kNameCodePage, 0, name.data(), size, nullptr, 0);
    if (count <= 0)
        throw IoError(kInvalidFilename);
    std::wstring wide(size_t(count), L'\0');
    ::MultiByteToWideChar(kNameCodePage, 0, name.data(), size, wide.data(), count);
    return wide;
}

std::string Narrow(std::wstring_view name)
{
    if (name.empty())
        return {};
    const int size = int(name.size());
    const int count = ::WideCharToMultiByte(kNameCodePage, 0, name.data(), size, nullptr, 0, "?", nullptr);
    if (count <= 0)
        return std::string(name.size(), '?');
    std::string narrow(size_t(count), '\0');
    ::WideCharToMultiByte(kNameCodePage, 0, name.data(), size, narrow.data(), count, "?", nullptr);
    return narrow;
}

void ThrowLastError()
{
    throw ErrorForSystemError(::GetLastError());
}

void RequireWithin(std::string_view path, std::string_view within)
{
    if (within.empty())
        return;
    auto same = [](char a, char b) {
        const bool separators = (a == '/' || a == '\\') && (b == '/' || b == '\\');
        return separators || LowerAscii(a) == LowerAscii(b);
    };
    while (!within.empty() && (within.back() == '/' || within.back() == '\\'))
        within.remove_suffix(1);
    bool inside = path.size() > within.size() && (path[within.size()] == '/' || path[within.size()] == '\\');
    for (size_t i = 0; inside && i < within.size(); ++i)
        inside = same(path[i], within[i]);
    // No part of the rest may climb out again.
    for (size_t pos = within.size(); inside && pos < path.size();) {
        const size_t end = path.find_first_of("/\\", pos + 1);
        const std::string_view part = path.substr(pos + 1, (end == std::string_view::npos ? path.size() : end) - pos - 1);
        inside = part != "..";
        pos = end == std::string_view::npos ? path.size() : end;
    }
    if (!inside)
        throw IoError(kAccessDenied);
}

FileStamp StampOfHandle(void* file)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(static_cast<HANDLE>(file), &info))
        ThrowLastError();
    FileStamp stamp;
    stamp.exists = true;
    stamp.device = info.dwVolumeSerialNumber;
    stamp.inode = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    stamp.size = std::int64_t((std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    stamp.modified =
        std::int64_t((std::uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime);
    return stamp;
}

} // namespace win32

} // namespace platform
