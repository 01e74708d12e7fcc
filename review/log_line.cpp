#include "log_line.h"

#include "platform/file_system.h"

#include <algorithm>

namespace review {

using platform::LowerAscii;
using platform::UpperAscii;

std::string_view RemoveFirst(std::string_view text, size_t n)
{
    return text.substr(std::min(n, text.size()));
}

size_t FirstBlank(std::string_view text)
{
    const size_t at = text.find(' ');
    return at == std::string_view::npos ? 0 : at + 1;
}

std::string_view Copy(std::string_view text, size_t i, size_t n)
{
    if (i < 1 || i > text.size())
        return {};
    return text.substr(i - 1, n);
}

std::string_view Trim(std::string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20)
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20)
        --end;
    return text.substr(begin, end - begin);
}

std::string LowerCase(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = LowerAscii(c);
    return out;
}

std::string UpperCase(std::string_view text)
{
    std::string out(text);
    UpperCaseInPlace(out);
    return out;
}

void UpperCaseInPlace(std::string& text)
{
    for (char& c : text)
        c = UpperAscii(c);
}

std::string_view DropField(std::string_view text)
{
    return Trim(RemoveFirst(text, FirstBlank(text)));
}

std::string_view TakeField(std::string_view text)
{
    return Trim(text.substr(0, FirstBlank(text)));
}

std::string ExtractWorkedCall(std::string_view line)
{
    // Letter case does not move blanks, so the field can be found first and
    // lower-cased alone.
    std::string_view rest = RemoveFirst(line, 8);
    for (int i = 0; i < 7; ++i)
        rest = DropField(rest);
    return LowerCase(TakeField(rest));
}

namespace {

// The text after the date's field start: line less 8 characters, 2 fields dropped.
std::string_view AtDate(std::string_view line)
{
    std::string_view rest = RemoveFirst(line, 8);
    rest = DropField(rest);
    return DropField(rest);
}

} // namespace

std::string_view ExtractQsoDay(std::string_view line)
{
    return Copy(AtDate(line), 9, 2);
}

std::string_view ExtractQsoTime(std::string_view line)
{
    return TakeField(DropField(AtDate(line)));
}

std::string CallToFileName(std::string_view call)
{
    std::string name(call);
    std::replace(name.begin(), name.end(), '\\', '_');
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

bool IsQsoLine(std::string_view line)
{
    return line.substr(0, 4) == kQsoPrefix;
}

size_t MarkerPosition(std::string_view line)
{
    const size_t at = line.find(kMarkerFound);
    return at == std::string_view::npos ? 0 : at + 1;
}

bool IsNilRecord(std::string_view line)
{
    // " NIL_" upper-cased: a blank, then n/N, i/I, l/L and an underscore.
    for (size_t at = line.find(' '); at != std::string_view::npos && at + 5 <= line.size();
         at = line.find(' ', at + 1)) {
        if (UpperAscii(line[at + 1]) == 'N' && UpperAscii(line[at + 2]) == 'I' &&
            UpperAscii(line[at + 3]) == 'L' && line[at + 4] == '_')
            return true;
    }
    return false;
}

} // namespace review
