#include "review/positioning.h"

#include "review/log_line.h"

namespace review {

int FirstQsoAfter(const std::vector<std::string>& lines, std::string_view day, std::string_view time)
{
    const int count = int(lines.size());
    if (count <= 1)
        return count - 1;
    int k = 0;
    for (;;) {
        // Byte-wise comparisons: char_traits<char> compares as unsigned char.
        const std::string& line = lines[size_t(k)];
        if (IsQsoLine(lines[size_t(k) + 1]) && time < ExtractQsoTime(line) && day == ExtractQsoDay(line))
            break;
        if (k + 1 == count - 1)
            break;
        ++k;
    }
    return k;
}

} // namespace review
