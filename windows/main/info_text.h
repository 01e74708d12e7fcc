#pragma once

#include "windows/window_text.h"

#include <string_view>

namespace windows {

// What the Info button shows: how to use the program, the version and where
// to write. Lines are separated by LF; no LF after the last one.
extern const std::string_view kInfoText;

} // namespace windows
