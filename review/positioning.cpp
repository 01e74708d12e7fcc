#include "review/positioning.h"

#include "review/cabrillo_time.h"
#include "review/entry_times.h"
#include "review/leading_fields.h"
#include "review/log_line.h"

#include <algorithm>
#include <cstdint>

namespace review {

namespace {

// Byte-wise order and equality, as std::string_view's (compared as unsigned
// char; a proper beginning is the smaller), written out for the few bytes of
// a time or a day: a library call per line costs more than the comparison.
[[gnu::always_inline]] inline bool Less(std::string_view a, std::string_view b)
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

[[gnu::always_inline]] inline bool Equal(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

[[gnu::always_inline]] inline bool StartsAsQso(std::string_view line)
{
    return line.size() >= 4 && line[0] == 'Q' && line[1] == 'S' && line[2] == 'O' && line[3] == ':';
}

template <typename Lines, typename DayTime>
int FirstQsoAfterIn(const Lines& lines, size_t size, std::string_view day, std::string_view time, DayTime dayTime)
{
    const int count = int(size);
    if (count <= 1)
        return count - 1;
    int k = 0;
    for (;;) {
        if (StartsAsQso(lines(size_t(k) + 1))) {
            const QsoDayTime entry = dayTime(lines(size_t(k)));
            if (Less(time, entry.time) && Equal(day, entry.day))
                break;
        }
        if (k + 1 == count - 1)
            break;
        ++k;
    }
    return k;
}

// ExtractQsoDayTime through the leading-field reader, which settles most
// lines of a log from the layout of the line before.
class FastDayTime {
public:
    [[gnu::always_inline]] QsoDayTime operator()(std::string_view line)
    {
        const LeadingFields f = reader_.Read(line);
        if (!f.known)
            return ExtractQsoDayTime(line);
        QsoDayTime when;
        when.time = f.time;
        if (f.date.size() >= 10) {
            when.day = f.date.substr(8, 2);
            return when;
        }
        // The DD is taken from the text after the mode, which runs from the
        // date to the line's end less its trailing characters up to 0x20.
        const size_t from = size_t(f.date.data() - line.data());
        size_t end = line.size();
        while (end > from && static_cast<unsigned char>(line[end - 1]) <= 0x20)
            --end;
        when.day = Copy(line.substr(from, end - from), 9, 2);
        return when;
    }

private:
    LeadingFieldReader reader_;
};

} // namespace

int FirstQsoAfter(const std::vector<std::string>& lines, std::string_view day, std::string_view time)
{
    return FirstQsoAfterIn([&lines](size_t i) { return std::string_view(lines[i]); }, lines.size(), day, time,
                           [](std::string_view line) { return ExtractQsoDayTime(line); });
}

int FirstQsoAfter(const platform::LineBlock& lines, std::string_view day, std::string_view time)
{
    // By the block's entry times: an entry with a valid date and time has
    // the day of its date and the time 'HHMM' of its minute, so the test
    // is on numbers; the other entries are read as above.
    const EntryTimes& times = EntryTimes::Of(lines);
    const int count = int(times.Count());
    if (count <= 1)
        return count - 1;
    // The minutes of the day whose 'HHMM' is later than `time` in text
    // order: those from `later` on, as the texts order as the minutes do.
    int later = 0;
    while (later < 1440) {
        const char text[4] = {char('0' + later / 600), char('0' + later / 60 % 10), char('0' + later % 60 / 10),
                              char('0' + later % 10)};
        if (Less(time, std::string_view(text, 4)))
            break;
        ++later;
    }
    // The minutes [dayFirst, dayEnd) of the last day seen, and whether the
    // day of its date is `day`: the entries of one day, which follow one
    // another in a log, are told by two comparisons, without a division.
    std::int64_t dayFirst = 0, dayEnd = 0;
    bool dayEqual = false;
    FastDayTime dayTime;
    int k = 0;
    for (;;) {
        // The entries of the day seen last before the record's minute
        // there (all of that day when it is not the record's), passed over
        // many at a time: none of them is the one, nor changes the day.
        {
            const std::int64_t stopAt = dayEqual ? std::min(dayFirst + later, dayEnd) : dayEnd;
            const std::int32_t low = std::int32_t(dayFirst);
            const std::int32_t high = std::int32_t(std::min<std::int64_t>(stopAt - 1, INT32_MAX));
            k = int(times.NextOutside(size_t(k), size_t(count - 1), low, high));
            if (k == count - 1) {
                k = count - 2;
                break;
            }
        }
        if (times.At(size_t(k) + 1) != EntryTimes::kNotQso) {
            const std::int32_t at = times.At(size_t(k));
            if (EntryTimes::IsMoment(at)) {
                if (at >= dayFirst && at < dayEnd) {
                    if (dayEqual && at - dayFirst >= later)
                        break;
                } else if (at >= 0) {
                    const std::int64_t dayOf = at / 1440;
                    char date[10];
                    CivilText(dayOf, date);
                    dayFirst = dayOf * 1440;
                    dayEnd = dayFirst + 1440;
                    dayEqual = Equal(day, std::string_view(date + 8, 2));
                    if (dayEqual && at - dayFirst >= later)
                        break;
                } else if (at % 1440 >= later) {
                    // A minute before 1970 (the entry times leave such a
                    // date unread), where the division rounds towards
                    // zero: told on its own, as the division gives it.
                    char date[10];
                    CivilText(at / 1440, date);
                    if (Equal(day, std::string_view(date + 8, 2)))
                        break;
                }
            } else {
                const QsoDayTime entry = dayTime(lines.Line(size_t(k)));
                if (Less(time, entry.time) && Equal(day, entry.day))
                    break;
            }
        }
        if (k + 1 == count - 1)
            break;
        ++k;
    }
    return k;
}

} // namespace review
