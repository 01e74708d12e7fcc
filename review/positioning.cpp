#include "review/positioning.h"

#include "review/log_line.h"

namespace review {

namespace {

template <typename Lines>
int FirstQsoAfterIn(const Lines& lines, size_t size, std::string_view day, std::string_view time)
{
    const int count = int(size);
    if (count <= 1)
        return count - 1;
    int k = 0;
    for (;;) {
        if (IsQsoLine(lines(size_t(k) + 1))) {
            const QsoDayTime entry = ExtractQsoDayTime(lines(size_t(k)));
            // Byte-wise text order, as string_view compares.
            if (time < entry.time && day == entry.day)
                break;
        }
        if (k + 1 == count - 1)
            break;
        ++k;
    }
    return k;
}

} // namespace

int FirstQsoAfter(const std::vector<std::string>& lines, std::string_view day, std::string_view time)
{
    return FirstQsoAfterIn([&lines](size_t i) { return std::string_view(lines[i]); }, lines.size(), day, time);
}

int FirstQsoAfter(const platform::LineBlock& lines, std::string_view day, std::string_view time)
{
    return FirstQsoAfterIn([&lines](size_t i) { return lines.Line(i); }, lines.Count(), day, time);
}

} // namespace review
