/*
 * Converts between code-page bytes and Unicode, and between whole byte strings and UTF-8 in which
 * some bytes are written as escapes. One 128-entry table serves both directions: decoding indexes
 * it by byte, encoding searches a copy sorted by character that is built on first use. Both string
 * conversions ask EscapeAt what counts as an escape; the round trip from bytes to text and back
 * depends on their using the same test.
 */
#include "platform/code_page_1250.h"

#include <algorithm>
#include <array>
#include <utility>

namespace platform {

namespace {

// Bytes 0x80 to 0xFF.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179, // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9, // F8
};

// The high half sorted by character, for encoding.
using Reverse = std::array<std::pair<char16_t, unsigned char>, 128>;

const Reverse& ReverseTable()
{
    // Built on the first call, and once even when several threads arrive together, as the language
    // guarantees for a local static.
    static const Reverse table = [] {
        Reverse t{};
        for (size_t i = 0; i < kHighHalf.size(); ++i)
            t[i] = {kHighHalf[i], static_cast<unsigned char>(0x80 + i)};
        // Pairs compare by character first, the order the binary search in UnicodeToCp1250 relies
        // on; the characters are distinct, so the byte never decides.
        std::sort(t.begin(), t.end());
        return t;
    }();
    return table;
}

constexpr char kHex[] = "0123456789ABCDEF";

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// True when `text` holds \xNN at `at`.
bool EscapeAt(std::string_view text, size_t at)
{
    // The length test comes first, so the four reads stay inside the text; an escape cut short at
    // the end, such as \x8, is ordinary text.
    return at + 3 < text.size() && text[at] == '\\' && (text[at + 1] == 'x' || text[at + 1] == 'X')
        && HexValue(text[at + 2]) >= 0 && HexValue(text[at + 3]) >= 0;
}

void AppendEscape(std::string& out, unsigned char byte)
{
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
}

// Each unit is encoded on its own, so it must not be half of a surrogate pair; the table holds
// none. U+20AC takes the last branch: 0xE0 | 2, 0x80 | 0x02, 0x80 | 0x2C, giving E2 82 AC.
void AppendUtf8(std::string& out, char16_t u)
{
    if (u < 0x80) {
        out += char(u);
    } else if (u < 0x800) {
        out += char(0xC0 | (u >> 6));
        out += char(0x80 | (u & 0x3F));
    } else {
        out += char(0xE0 | (u >> 12));
        out += char(0x80 | ((u >> 6) & 0x3F));
        out += char(0x80 | (u & 0x3F));
    }
}

// The character of the UTF-8 sequence at `at`, and its length; length 1
// and -1 for a byte that begins no well-formed sequence.
std::pair<char32_t, size_t> DecodeUtf8At(std::string_view text, size_t at)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return {lead, 1};
    size_t length = 0;
    char32_t value = 0;
    // The smallest value that needs this many bytes; anything below it was written in an overlong
    // form.
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, least = 0x10000;
    } else {
        return {char32_t(-1), 1};
    }
    // A sequence cut off by the end of the text fails with length 1, so the caller goes on at the
    // very next byte: a final E2 82 becomes two question marks.
    if (at + length > text.size())
        return {char32_t(-1), 1};
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return {char32_t(-1), 1};
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    // Refuses overlong forms, values beyond Unicode's range and surrogates. C1 81, for example,
    // yields 0x41, which is below the 0x80 that two bytes must reach.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return {char32_t(-1), 1};
    return {value, length};
}

} // namespace

char16_t Cp1250ToUnicode(unsigned char byte)
{
    return byte < 0x80 ? char16_t(byte) : kHighHalf[byte - 0x80];
}

bool Cp1250Defines(unsigned char byte)
{
    return byte != 0x81 && byte != 0x83 && byte != 0x88 && byte != 0x90 && byte != 0x98;
}

int UnicodeToCp1250(char32_t character)
{
    if (character < 0x80)
        return int(character);
    // Must come before the narrowing below, which would turn U+120AC into U+20AC and find a byte
    // for it.
    if (character > 0xFFFF)
        return -1;
    const Reverse& reverse = ReverseTable();
    const auto u = char16_t(character);
    // Byte 0 sorts before any byte in the table, so the search lands on the character's own entry
    // if there is one. U+0080 has none: the search stops at U+0081 and the comparison gives -1.
    const auto it = std::lower_bound(reverse.begin(), reverse.end(), std::pair<char16_t, unsigned char>(u, 0));
    return it != reverse.end() && it->first == u ? int(it->second) : -1;
}

std::string Cp1250ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // A backslash is escaped just where it would read as an escape: the four bytes \x41 become
        // \x5Cx41, which decodes to a backslash followed by the plain text x41.
        if (!Cp1250Defines(b) || (b == '\\' && EscapeAt(bytes, i)))
            AppendEscape(out, b);
        else
            AppendUtf8(out, Cp1250ToUnicode(b));
    }
    return out;
}

std::string Utf8ToCp1250(std::string_view text)
{
    // Most texts are ASCII without a backslash: they stay as they are.
    bool plain = true;
    for (const char c : text)
        plain &= static_cast<unsigned char>(c) < 0x80 && c != '\\';
    if (plain)
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        // Tested before decoding, since the backslash is itself valid UTF-8 and would pass as a
        // plain character. Escapes of defined bytes are read too, so \x41 gives A.
        if (EscapeAt(text, i)) {
            out += char(HexValue(text[i + 2]) * 16 + HexValue(text[i + 3]));
            i += 4;
            continue;
        }
        const auto [character, length] = DecodeUtf8At(text, i);
        const int byte = character == char32_t(-1) ? -1 : UnicodeToCp1250(character);
        out += byte < 0 ? '?' : char(byte);
        i += length;
    }
    return out;
}

} // namespace platform
