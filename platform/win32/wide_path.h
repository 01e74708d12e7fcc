#pragma once

#include <string>
#include <string_view>

// Names between the program and Windows. The program's names are 8-bit
// text in the Windows ANSI code page of Central Europe (1250), whatever
// code page the system runs with; Windows is asked in UTF-16.
namespace platform::win32 {

inline constexpr unsigned kNameCodePage = 1250;
inline constexpr size_t kLongestName = 255;

// The name as Windows' wide-character calls take it.
std::wstring Wide(std::string_view name);

// A name Windows gave back, as 8-bit text; characters code page 1250 has
// no byte for become "?".
std::string Narrow(std::wstring_view name);

} // namespace platform::win32
