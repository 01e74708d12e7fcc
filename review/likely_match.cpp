// Likely matches of a NIL record among the lines of its correspondent log.

#include "review/likely_match.h"

#include "platform/file_system.h"
#include "review/field_walk.h"
#include "review/log_line.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace review {

namespace {

using platform::EqualsIgnoringAsciiCase;
using platform::LowerAscii;

constexpr std::int64_t kWindowMinutes = 10;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The digits of text[at, at + n) as a number; -1 when one is no digit.
int Digits(std::string_view text, size_t at, size_t n)
{
    int value = 0;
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
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return std::int64_t(era) * 146097 + doe - 719468;
}

int DaysInMonth(int y, int m)
{
    static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0))
        return 29;
    return kDays[size_t(m - 1)];
}

// Minutes since 1970-01-01 00:00 of 'YYYY-MM-DD' and 'HHMM'; -1 when either
// is not a valid date or time.
std::int64_t Moment(std::string_view date, std::string_view time)
{
    if (date.size() != 10 || date[4] != '-' || date[7] != '-' || time.size() != 4)
        return -1;
    const int y = Digits(date, 0, 4), m = Digits(date, 5, 2), d = Digits(date, 8, 2);
    const int hh = Digits(time, 0, 2), mm = Digits(time, 2, 2);
    if (y < 0 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m) || hh < 0 || hh > 23 || mm < 0 || mm > 59)
        return -1;
    return DaysFromCivil(y, m, d) * 1440 + hh * 60 + mm;
}

// Bands by number, 0 being "no band": 1 to 16 are the ranges below, in
// their order; a designator names one of them or a band above them.
struct KhzRange {
    long low, high;
};
constexpr std::array<KhzRange, 16> kKhzBands = {{
    {1800, 2000}, {3500, 4000}, {7000, 7300}, {10100, 10150}, {14000, 14350}, {18068, 18168},
    {21000, 21450}, {24890, 24990}, {28000, 29700}, {50000, 54000}, {70000, 71000},
    {144000, 148000}, {222000, 225000}, {420000, 450000}, {902000, 928000}, {1240000, 1300000},
}};
struct Designator {
    std::string_view text;
    int band;
};
// The bands from 6 m up as Cabrillo writes them.
constexpr std::array<Designator, 19> kDesignators = {{
    {"50", 10}, {"70", 11}, {"144", 12}, {"222", 13}, {"432", 14}, {"902", 15}, {"1.2G", 16},
    {"2.3G", 17}, {"3.4G", 18}, {"5.7G", 19}, {"10G", 20}, {"24G", 21}, {"47G", 22}, {"75G", 23},
    {"122G", 24}, {"123G", 24}, {"134G", 25}, {"241G", 26}, {"LIGHT", 27},
}};

int Band(std::string_view frequency)
{
    for (const Designator& d : kDesignators)
        if (EqualsIgnoringAsciiCase(frequency, d.text))
            return d.band;
    // kHz, possibly with a fraction: '3510', '3510.5'.
    long khz = 0;
    size_t i = 0;
    for (; i < frequency.size() && IsDigit(frequency[i]); ++i) {
        khz = khz * 10 + (frequency[i] - '0');
        if (khz > 100000000)
            return 0;
    }
    if (i == 0)
        return 0;
    if (i < frequency.size()) {
        if (frequency[i] != '.' || i + 1 == frequency.size())
            return 0;
        for (++i; i < frequency.size(); ++i)
            if (!IsDigit(frequency[i]))
                return 0;
    }
    for (size_t b = 0; b < kKhzBands.size(); ++b)
        if (khz >= kKhzBands[b].low && khz <= kKhzBands[b].high)
            return int(b) + 1;
    return 0;
}

// The frequency field, when the field rules, which start at the 9th
// character, land on the fields of `qso`: that character must belong to the
// frequency field or to the blanks after it. Empty otherwise.
std::string_view AlignedFrequency(std::string_view qso)
{
    size_t begin = 4;
    while (begin < qso.size() && qso[begin] == ' ')
        ++begin;
    size_t end = begin;
    while (end < qso.size() && qso[end] != ' ')
        ++end;
    size_t next = end;
    while (next < qso.size() && qso[next] == ' ')
        ++next;
    if (end == begin || begin > 8 || next <= 8)
        return {};
    return qso.substr(begin, end - begin);
}

// The first fields of a QSO line, up to the time.
struct WhenFields {
    std::string_view mode, date, time;
};

WhenFields ReadWhen(FieldWalk& walk)
{
    WhenFields f;
    f.mode = walk.Next();
    f.date = walk.Next();
    f.time = walk.Next();
    return f;
}

// The fields after the time.
struct CallFields {
    std::string_view ownCall, sentExchange, workedCall, receivedExchange;
};

CallFields ReadCalls(FieldWalk& walk)
{
    CallFields f;
    f.ownCall = walk.Next();
    walk.Next(); // sent report
    f.sentExchange = walk.Next();
    f.workedCall = walk.Next();
    walk.Next(); // received report
    f.receivedExchange = walk.Next();
    return f;
}

// The QSO part of a line ends at its first review marker; a field that
// reaches past it is no field of the QSO and counts as empty.
class QsoPart {
public:
    explicit QsoPart(std::string_view line) : line_(line)
    {
        const size_t marker = MarkerPosition(line);
        end_ = marker == 0 ? line.size() : marker - 1;
    }
    std::string_view Text() const { return line_.substr(0, end_); }
    std::string_view Field(std::string_view field) const
    {
        if (field.empty() || size_t(field.data() - line_.data()) + field.size() > end_)
            return {};
        return field;
    }

private:
    std::string_view line_;
    size_t end_ = 0;
};

// The record's fields, read once.
struct Record {
    bool readable = false;
    int band = 0;
    std::string_view mode;
    std::string_view date;
    std::int64_t day = 0;   // days since 1970-01-01
    int minute = 0;         // of the day
    bool nearMidnight = false; // the window reaches into another day
    std::string_view ownCall, sentExchange;
};

// Two date fields alike, when the second is a valid 'YYYY-MM-DD'.
bool SameDate(std::string_view a, std::string_view valid)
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

int MinuteOfDay(std::string_view time)
{
    if (time.size() != 4)
        return -1;
    std::uint32_t x;
    std::memcpy(&x, time.data(), 4);
    // Every byte a digit: no byte below '0', none above '9'.
    if (((x - 0x30303030u) | (x + 0x46464646u)) & 0x80808080u)
        return -1;
    const int hh = (time[0] - '0') * 10 + (time[1] - '0');
    const int mm = (time[2] - '0') * 10 + (time[3] - '0');
    if (hh > 23 || mm > 59)
        return -1;
    return hh * 60 + mm;
}

Record ReadRecord(std::string_view line)
{
    Record r;
    if (!IsQsoLine(line))
        return r;
    const QsoPart qso(line);
    FieldWalk walk(line);
    const WhenFields when = ReadWhen(walk);
    const CallFields calls = ReadCalls(walk);
    r.mode = qso.Field(when.mode);
    r.date = qso.Field(when.date);
    const std::int64_t moment = Moment(r.date, qso.Field(when.time));
    r.ownCall = qso.Field(calls.ownCall);
    r.sentExchange = qso.Field(calls.sentExchange);
    r.band = Band(AlignedFrequency(qso.Text()));
    if (moment < 0 || r.mode.empty() || r.band == 0 || r.ownCall.empty())
        return r;
    r.day = moment / 1440;
    r.minute = int(moment % 1440);
    r.nearMidnight = r.minute < kWindowMinutes || r.minute > 1439 - kWindowMinutes;
    r.readable = true;
    return r;
}

// The test of one line against the record.
class Matcher {
public:
    explicit Matcher(std::string_view record) : record_(ReadRecord(record))
    {
        // Within one day, the times of the window as texts 'HHMM' read as
        // numbers in text order: a time outside [first, last] in that order
        // is outside the window, valid or not.
        if (record_.readable && !record_.nearMidnight) {
            firstTime_ = TimeText(record_.minute - kWindowMinutes);
            lastTime_ = TimeText(record_.minute + kWindowMinutes);
        }
    }
    bool Readable() const { return record_.readable; }

    [[gnu::always_inline]] bool Matches(std::string_view line)
    {
        if (!IsQsoLine(line))
            return false;
        // Most lines are far from the record in time: tell that first, with
        // as little reading as can be, before anything else is read.
        const LeadingFields lead = leading_.Read(line);
        if (lead.known) {
            if (lead.time.size() != 4)
                return false;
            const std::uint32_t time = TextOrder(lead.time.data());
            if (time < firstTime_ || time > lastTime_ || !InWindow(lead.date, lead.time))
                return false;
        }
        FieldWalk walk(line);
        const WhenFields when = ReadWhen(walk);
        if (!lead.known && !InWindow(when.date, when.time))
            return false;

        const QsoPart qso(line);
        if (qso.Field(when.date).empty() || qso.Field(when.time).empty() ||
            !EqualsIgnoringAsciiCase(qso.Field(when.mode), record_.mode) ||
            Band(AlignedFrequency(qso.Text())) != record_.band)
            return false;
        const CallFields calls = ReadCalls(walk);
        const std::string_view worked = qso.Field(calls.workedCall);
        if (worked.empty())
            return false;
        if (IsNearCall(worked, record_.ownCall))
            return true;
        return !record_.sentExchange.empty() &&
               EqualsIgnoringAsciiCase(qso.Field(calls.receivedExchange), record_.sentExchange);
    }

private:
    bool InWindow(std::string_view date, std::string_view time) const
    {
        const int minute = MinuteOfDay(time);
        if (minute < 0)
            return false;
        std::int64_t apart = 0;
        if (SameDate(date, record_.date)) {
            apart = minute - record_.minute;
        } else {
            if (!record_.nearMidnight)
                return false;
            const std::int64_t moment = Moment(date, time);
            if (moment < 0)
                return false;
            apart = moment - (record_.day * 1440 + record_.minute);
        }
        return apart <= kWindowMinutes && apart >= -kWindowMinutes;
    }

    // Four characters as a number that orders as the text does.
    static std::uint32_t TextOrder(const char* four)
    {
        return std::uint32_t(static_cast<unsigned char>(four[0])) << 24 |
               std::uint32_t(static_cast<unsigned char>(four[1])) << 16 |
               std::uint32_t(static_cast<unsigned char>(four[2])) << 8 | static_cast<unsigned char>(four[3]);
    }
    static std::uint32_t TimeText(int minute)
    {
        const char text[4] = {char('0' + minute / 600), char('0' + minute / 60 % 10), char('0' + minute % 60 / 10),
                              char('0' + minute % 10)};
        return TextOrder(text);
    }

    Record record_;
    LeadingFieldReader leading_;
    std::uint32_t firstTime_ = 0, lastTime_ = 0xFFFFFFFFu; // no bound near midnight
};

// `prefetch(i)` asks for the bytes of line i early: the test of a line is
// short, so without it the pass waits on memory for every line.
template <typename LineAt, typename Prefetch>
std::vector<bool> FindOver(std::string_view record, size_t count, LineAt lineAt, Prefetch prefetch)
{
    constexpr size_t kAhead = 16;
    std::vector<bool> marks(count, false);
    Matcher matcher(record);
    if (!matcher.Readable())
        return marks;
    for (size_t i = 0; i < count; ++i) {
        if (i + kAhead < count)
            prefetch(i + kAhead);
        if (matcher.Matches(lineAt(i)))
            marks[i] = true;
    }
    return marks;
}

bool SameIgnoringCase(char a, char b)
{
    return LowerAscii(a) == LowerAscii(b);
}

bool EqualTails(std::string_view a, size_t i, std::string_view b, size_t j)
{
    return EqualsIgnoringAsciiCase(a.substr(i), b.substr(j));
}

} // namespace

bool IsNearCall(std::string_view a, std::string_view b)
{
    if (a.empty() || b.empty())
        return false;
    if (a.size() < b.size())
        std::swap(a, b);
    if (a.size() - b.size() > 1)
        return false;
    size_t i = 0;
    while (i < b.size() && SameIgnoringCase(a[i], b[i]))
        ++i;
    if (i == b.size())
        return true; // equal, or one character more at the end of `a`
    if (a.size() != b.size())
        return EqualTails(a, i + 1, b, i); // one left out of `b`
    if (EqualTails(a, i + 1, b, i + 1))
        return true; // one changed
    return i + 1 < a.size() && SameIgnoringCase(a[i], b[i + 1]) && SameIgnoringCase(a[i + 1], b[i]) &&
           EqualTails(a, i + 2, b, i + 2); // neighbours swapped
}

std::vector<bool> FindLikelyMatches(std::string_view record, const std::vector<std::string>& lines)
{
    return FindOver(
        record, lines.size(), [&lines](size_t i) { return std::string_view(lines[i]); },
        [&lines](size_t i) { __builtin_prefetch(lines[i].data()); });
}

std::vector<bool> FindLikelyMatches(std::string_view record, const LineSequence& lines)
{
    return FindOver(
        record, lines.size(), [&lines](size_t i) { return lines[i]; },
        [&lines](size_t i) { __builtin_prefetch(lines.DataOf(i)); });
}

std::vector<bool> FindLikelyMatches(std::string_view record, const LineListSurface& lines)
{
    return FindLikelyMatches(record, lines.Lines());
}

std::string_view ShownRecord(const ReviewState& state)
{
    if (state.ShownLog.empty() || state.ShownLog != state.CorrLog || !IsNilRecord(state.CurrentLine))
        return {};
    return state.CurrentLine;
}

} // namespace review
