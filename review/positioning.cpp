#include "review/positioning.h"

#include "review/log_line.h"

namespace review {

namespace {

// Byte-wise order, as std::string_view's (the first differing byte decides,
// compared as unsigned char; a proper beginning is the smaller), written out
// for the few bytes of a time or a day.
bool Less(std::string_view a, std::string_view b)
{
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

bool Equal(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

} // namespace

namespace {

template <typename Lines>
int FirstQsoAfterIn(const Lines& lines, size_t size, std::string_view day, std::string_view time)
{
    const int count = int(size);
    if (count <= 1)
        return count - 1;
    int k = 0;
    for (;;) {
        // The test of ExtractQsoTime and ExtractQsoDay, sharing the steps
        // both take up to the date.
        if (IsQsoLine(lines(size_t(k) + 1))) {
            const std::string_view line = lines(size_t(k));
            const std::string_view atDate = DropField(DropField(RemoveFirst(line, 8)));
            if (Less(time, TakeField(DropField(atDate))) && Equal(day, Copy(atDate, 9, 2)))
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
