// Moments and civil dates of Cabrillo QSO lines.

#include "review/cabrillo_time.h"

#include <algorithm>
#include <array>

namespace review {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The digits of text[at, at + n) as a number; -1 when one is no digit.
int Digits(std::string_view text, size_t at, size_t n)
{
    int value = 0;
    // The range is not checked against the size of the text; Moment tests both lengths before it
    // calls.
    for (size_t i = at; i < at + n; ++i) {
        if (!IsDigit(text[i]))
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's method).
std::int64_t DaysFromCivil(int y, int m, int d)
{
    // Years are counted from March, so that a leap day comes last: January and February belong to
    // the year before.
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // With March as month 0, (153 * month + 2) / 5 is the number of days before a month: 31 for
    // April, 61 for May.
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days; 719468 is the distance from 0000-03-01 to 1970-01-01.
    return std::int64_t(era) * 146097 + doe - 719468;
}

int DaysInMonth(int y, int m)
{
    static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0))
        return 29;
    return kDays[size_t(m - 1)];
}

} // namespace

// Minutes since 1970-01-01 00:00 of 'YYYY-MM-DD' and 'HHMM'; -1 when either
// is not a valid date or time.
std::int64_t Moment(std::string_view date, std::string_view time)
{
    if (date.size() != 10 || date[4] != '-' || date[7] != '-' || time.size() != 4)
        return -1;
    const int y = Digits(date, 0, 4), m = Digits(date, 5, 2), d = Digits(date, 8, 2);
    const int hh = Digits(time, 0, 2), mm = Digits(time, 2, 2);
    // The month is tested before DaysInMonth uses it as an index. A -1 from Digits fails here as
    // well.
    if (y < 0 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m) || hh < 0 || hh > 23 || mm < 0 || mm > 59)
        return -1;
    return DaysFromCivil(y, m, d) * 1440 + hh * 60 + mm;
}

// Reverses DaysFromCivil. Exactly 10 characters are written, with no closing NUL.
void CivilText(std::int64_t days, char out[10])
{
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = unsigned(days - era * 146097);
    // Takes the leap days out before dividing: day 1460, the first 29 February of an era, gives
    // 1459 / 365 = 3, where 1460 / 365 would already give 4.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    // Months 0 to 9 are March to December; 10 and 11 are January and February, for which the year
    // below goes up by one.
    const unsigned mo = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t y = std::int64_t(yoe) + era * 400 + (mo <= 2);
    // Keeps the year to four digits; month and day stay as computed.
    const unsigned yy = unsigned(std::clamp<std::int64_t>(y, 0, 9999));
    const char text[10] = {char('0' + yy / 1000),
                           char('0' + yy / 100 % 10),
                           char('0' + yy / 10 % 10),
                           char('0' + yy % 10),
                           '-',
                           char('0' + mo / 10),
                           char('0' + mo % 10),
                           '-',
                           char('0' + d / 10),
                           char('0' + d % 10)};
    std::memcpy(out, text, 10);
}

} // namespace review
