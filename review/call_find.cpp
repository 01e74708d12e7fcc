// Finding a call in the log list: the worked call of each QSO line.

#include "review/call_find.h"

#include "review/log_line.h"

namespace review {

int FindWorkedCall(const LineSequence& lines, std::string_view text, int from)
{
    const std::string needle = LowerCase(Trim(text));
    const int count = int(lines.size());
    if (needle.empty() || count == 0)
        return -1;
    if (from < 0 || from >= count)
        from = 0;
    for (int step = 0; step < count; ++step) {
        const int row = (from + step) % count;
        const std::string_view line = lines[size_t(row)];
        if (IsQsoLine(line) && ExtractWorkedCall(line).find(needle) != std::string::npos)
            return row;
    }
    return -1;
}

} // namespace review
