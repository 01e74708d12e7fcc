#include "log_line.h"

#include "platform/file_system.h"

#include <algorithm>
#include <cstring>

namespace review {

using platform::LowerAscii;
using platform::UpperAscii;

std::string_view RemoveFirst(std::string_view text, size_t n)
{
    return text.substr(std::min(n, text.size()));
}

size_t FirstBlank(std::string_view text)
{
    // Fields are short: a plain loop finds the blank sooner than a call.
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == ' ')
            return i + 1;
    return 0;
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
    // Lines hold many blanks (aligned columns) and few underscores, mostly
    // close together in the code at the end ("_OK_"): one search finds the
    // first underscore, and the bytes just after it are looked at in place.
    const char* const p = line.data();
    const size_t n = line.size();
    auto endsTag = [p](size_t u) {
        return p[u] == '_' && p[u - 4] == ' ' && UpperAscii(p[u - 3]) == 'N' && UpperAscii(p[u - 2]) == 'I' &&
               UpperAscii(p[u - 1]) == 'L';
    };
    constexpr size_t kLookAhead = 8;
    size_t u = 4; // the first place where an underscore can end the tag
    while (u < n) {
        const void* found = std::memchr(p + u, '_', n - u);
        if (!found)
            return false;
        u = size_t(static_cast<const char*>(found) - p);
        for (const size_t stop = std::min(n, u + kLookAhead); u < stop; ++u)
            if (endsTag(u))
                return true;
    }
    return false;
}

} // namespace review
