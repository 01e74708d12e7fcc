#pragma once

#include <string>
#include <string_view>

// Windows code page 1250 (Central European), the character set the logs
// are written in. Bytes below 0x80 are ASCII. The five bytes the code page
// leaves undefined (0x81, 0x83, 0x88, 0x90, 0x98) map to the control
// characters of the same number, so that every byte has a character and
// back.
namespace platform {

char16_t Cp1250ToUnicode(unsigned char byte);
// False for the five bytes the code page leaves undefined.
bool Cp1250Defines(unsigned char byte);
// The byte for a character, -1 when the code page has none. The control
// characters U+0081, U+0083, U+0088, U+0090 and U+0098 give their bytes.
int UnicodeToCp1250(char32_t character);

// Bytes decoded into UTF-8. A byte the code page leaves undefined is
// written as the four characters \xNN (upper-case hex), and a backslash
// that would otherwise read as such an escape as \x5C, so that
// Utf8ToCp1250 gives back every byte string.
std::string Cp1250ToUtf8(std::string_view bytes);
// The reverse of Cp1250ToUtf8: UTF-8 text into code-page bytes, \xNN read
// as the byte NN. A character the code page cannot hold, or a byte that is
// not UTF-8, becomes "?".
std::string Utf8ToCp1250(std::string_view text);

} // namespace platform
