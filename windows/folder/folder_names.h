#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace windows {

// How the folder window shows a file or folder name it keeps as raw bytes:
// as UTF-8 when the bytes are UTF-8, the system's own encoding; otherwise as
// Central European text, where names copied from Windows machines come from.
QString ShownName(std::string_view bytes);

// A name the operator typed, as the system's bytes (UTF-8).
std::string TypedName(const QString& text);

} // namespace windows
