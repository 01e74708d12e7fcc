#pragma once

#include <string_view>

namespace platform::win32 {

// Raises "File access denied" when `path` (as found) does not lie in folder
// `within` or below it; an empty `within` allows any path. Paths are
// compared as text, ignoring letter case and which separator is used.
void RequireWithin(std::string_view path, std::string_view within);

} // namespace platform::win32
