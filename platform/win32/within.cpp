/*
 * Compares two paths purely as text and throws unless the first lies below the second; nothing is
 * looked up on disk, so a relative path is not completed here.
 */
#include "platform/win32/within.h"

#include "platform/file_system.h"
#include "platform/io_error.h"

namespace platform::win32 {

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
    // The prefix must end at a separator: with 'C:\log', the path 'C:\logs\a' is refused at the
    // 's'. The folder itself, being no longer than `within`, is refused too.
    bool inside = path.size() > within.size() && (path[within.size()] == '/' || path[within.size()] == '\\');
    for (size_t i = 0; inside && i < within.size(); ++i)
        inside = same(path[i], within[i]);
    // No part of the rest may climb out again.
    for (size_t pos = within.size(); inside && pos < path.size();) {
        const size_t end = path.find_first_of("/\\", pos + 1);
        const std::string_view part =
            path.substr(pos + 1, (end == std::string_view::npos ? path.size() : end) - pos - 1);
        // Even a '..' that would stay inside the folder is refused.
        inside = part != "..";
        pos = end == std::string_view::npos ? path.size() : end;
    }
    if (!inside)
        throw IoError(kAccessDenied);
}

} // namespace platform::win32
