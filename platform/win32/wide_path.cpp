#include "platform/win32/wide_path.h"

#include "platform/io_error.h"

#include <windows.h>

namespace platform::win32 {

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

} // namespace platform::win32
