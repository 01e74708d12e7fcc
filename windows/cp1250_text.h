#pragma once

#include <QString>

#include <string>
#include <string_view>

// Central European text (Windows code page 1250): the logs are kept as raw
// bytes and only turned into characters to be shown. The five bytes the code
// page leaves undefined map to the control characters of the same number, so
// every byte string survives a trip to the screen and back.
namespace windows {

QString DecodeCp1250(std::string_view bytes);
// Characters the code page cannot hold become "?".
std::string EncodeCp1250(const QString& text);

} // namespace windows
