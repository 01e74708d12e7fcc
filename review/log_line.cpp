#include "review/log_line.h"

#include "platform/file_system.h"

#include <algorithm>
#include <cstring>

namespace review {

using platform::LowerAscii;
using platform::UpperAscii;

std::string_view Copy(std::string_view text, size_t i, size_t n)
{
    if (i < 1 || i > text.size())
        return {};
    return text.substr(i - 1, n);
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

std::string ExtractWorkedCall(std::string_view line)
{
    // Letter case does not move blanks, so the field can be found first and
    // lower-cased alone.
    FieldWalk walk(line);
    walk.Skip(6);
    return LowerCase(walk.Next());
}

QsoDayTime ExtractQsoDayTime(std::string_view line)
{
    FieldWalk walk(line);
    walk.Skip(1);
    QsoDayTime when;
    when.day = Copy(walk.Rest(), 9, 2); // the DD of a YYYY-MM-DD date
    walk.Skip(1);
    when.time = walk.Next();
    return when;
}

std::string_view ExtractQsoDay(std::string_view line)
{
    return ExtractQsoDayTime(line).day;
}

std::string_view ExtractQsoTime(std::string_view line)
{
    return ExtractQsoDayTime(line).time;
}

std::string CallToFileName(std::string_view call)
{
    std::string name(call);
    std::replace(name.begin(), name.end(), '\\', '_');
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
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
