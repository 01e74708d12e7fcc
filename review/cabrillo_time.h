#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

// Moments of Cabrillo QSO lines: the date 'YYYY-MM-DD' and the time 'HHMM'
// as minutes, and the civil date of a day.
namespace review {

// Minutes since 1970-01-01 00:00 of 'YYYY-MM-DD' and 'HHMM'; -1 when either
// is not a valid date or time.
std::int64_t Moment(std::string_view date, std::string_view time);

// The date of a day since 1970-01-01 as 'YYYY-MM-DD' (H. Hinnant's method).
void CivilText(std::int64_t days, char out[10]);

// Two date fields alike, when the second is a valid 'YYYY-MM-DD'.
inline bool SameDate(std::string_view a, std::string_view valid)
{
    if (a.size() != 10)
        return false;
    std::uint64_t x, y;
    std::uint16_t u, v;
    std::memcpy(&x, a.data(), 8);
    std::memcpy(&y, valid.data(), 8);
    std::memcpy(&u, a.data() + 8, 2);
    std::memcpy(&v, valid.data() + 8, 2);
    return x == y && u == v;
}

// The minute of the day of 'HHMM', -1 when it is no valid time.
inline int MinuteOfDay(std::string_view time)
{
    if (time.size() != 4)
        return -1;
    std::uint32_t x;
    std::memcpy(&x, time.data(), 4);
    // Every byte a digit: no byte below '0', none above '9'.
    if (((x - 0x30303030u) | (x + 0x46464646u)) & 0x80808080u)
        return -1;
    int hh, mm;
    if constexpr (std::endian::native == std::endian::little) {
        // Both pairs at once: byte 0 of t is ten times the first digit and
        // the second, byte 2 the same of the third and fourth.
        const std::uint32_t d = x - 0x30303030u;
        const std::uint32_t t = d * 10 + (d >> 8);
        hh = int(t & 0xFF);
        mm = int((t >> 16) & 0xFF);
    } else {
        hh = (time[0] - '0') * 10 + (time[1] - '0');
        mm = (time[2] - '0') * 10 + (time[3] - '0');
    }
    if (hh > 23 || mm > 59)
        return -1;
    return hh * 60 + mm;
}

} // namespace review
