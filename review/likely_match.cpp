// Likely matches of a NIL record among the lines of its correspondent log.

#include "review/likely_match.h"

#include "platform/file_system.h"
#include "review/log_line.h"

#include <array>
#include <cstdint>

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

// The fields of a QSO line that the test needs, as views into the line.
struct QsoFields {
    int band = 0;
    std::string_view mode;
    std::int64_t moment = -1;
    std::string_view ownCall;
    std::string_view sentExchange;
    std::string_view workedCall;
    std::string_view receivedExchange;
};

// The fields are taken by the rules from the whole line (the rules trim what
// is left after each drop, so cutting the line at its marker would empty the
// last field); a field that reaches past the QSO part, the text before the
// line's first review marker, counts as empty.
class FieldReader {
public:
    explicit FieldReader(std::string_view line) : line_(line)
    {
        const size_t marker = MarkerPosition(line);
        end_ = marker == 0 ? line.size() : marker - 1;
    }

    std::string_view Line() const { return line_; }

    std::string_view InQso(std::string_view field) const
    {
        if (field.empty() || size_t(field.data() - line_.data()) + field.size() > end_)
            return {};
        return field;
    }

    // The frequency field, when the field rules, which start at the 9th
    // character, land on the fields of this line: that character must belong
    // to the frequency field or to the blanks after it. Empty otherwise.
    std::string_view AlignedFrequency() const
    {
        const std::string_view qso = line_.substr(0, end_);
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

private:
    std::string_view line_;
    size_t end_ = 0;
};

// Reads the fields up to the time; false when they cannot be read.
// `rest` is left at the own call's field.
bool ReadWhen(const FieldReader& reader, QsoFields& f, std::string_view& rest)
{
    if (!IsQsoLine(reader.Line()))
        return false;
    const std::string_view frequency = reader.AlignedFrequency();
    if (frequency.empty())
        return false;
    rest = DropField(RemoveFirst(reader.Line(), 8)); // past the frequency
    f.mode = reader.InQso(TakeField(rest));
    rest = DropField(rest);
    const std::string_view date = reader.InQso(TakeField(rest));
    rest = DropField(rest);
    f.moment = Moment(date, reader.InQso(TakeField(rest)));
    rest = DropField(rest);
    if (f.mode.empty() || f.moment < 0)
        return false;
    f.band = Band(frequency);
    return f.band != 0;
}

// Reads the calls and exchanges after the time; false when a call is empty.
bool ReadCalls(const FieldReader& reader, std::string_view rest, QsoFields& f)
{
    f.ownCall = reader.InQso(TakeField(rest));
    rest = DropField(DropField(rest)); // own call, sent report
    f.sentExchange = reader.InQso(TakeField(rest));
    rest = DropField(rest);
    f.workedCall = reader.InQso(TakeField(rest));
    rest = DropField(DropField(rest)); // worked call, received report
    f.receivedExchange = reader.InQso(TakeField(rest));
    return !f.ownCall.empty() && !f.workedCall.empty();
}

bool ReadQso(std::string_view line, QsoFields& f)
{
    const FieldReader reader(line);
    std::string_view rest;
    return ReadWhen(reader, f, rest) && ReadCalls(reader, rest, f);
}

// The test of one line against the record's fields.
class Matcher {
public:
    explicit Matcher(std::string_view record) { readable_ = ReadQso(record, record_); }
    bool Readable() const { return readable_; }

    bool Matches(std::string_view line) const
    {
        if (!IsQsoLine(line))
            return false;
        const FieldReader reader(line);
        QsoFields row;
        std::string_view rest;
        if (!ReadWhen(reader, row, rest))
            return false;
        const std::int64_t apart = row.moment - record_.moment;
        if (apart > kWindowMinutes || apart < -kWindowMinutes || row.band != record_.band ||
            !EqualsIgnoringAsciiCase(row.mode, record_.mode))
            return false;
        if (!ReadCalls(reader, rest, row))
            return false;
        if (IsNearCall(row.workedCall, record_.ownCall))
            return true;
        return !record_.sentExchange.empty() &&
               EqualsIgnoringAsciiCase(row.receivedExchange, record_.sentExchange);
    }

private:
    QsoFields record_;
    bool readable_ = false;
};

template <typename LineAt>
std::vector<bool> FindOver(std::string_view record, size_t count, LineAt lineAt)
{
    std::vector<bool> marks(count, false);
    const Matcher matcher(record);
    if (!matcher.Readable())
        return marks;
    for (size_t i = 0; i < count; ++i)
        marks[i] = matcher.Matches(lineAt(i));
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
    return FindOver(record, lines.size(), [&lines](size_t i) { return std::string_view(lines[i]); });
}

std::vector<bool> FindLikelyMatches(std::string_view record, const LineListSurface& lines)
{
    const int count = lines.Count();
    return FindOver(record, count > 0 ? size_t(count) : 0,
                    [&lines](size_t i) { return std::string_view(lines.At(int(i))); });
}

std::string_view ShownRecord(const ReviewState& state)
{
    if (state.ShownLog.empty() || state.ShownLog != state.CorrLog || !IsNilRecord(state.CurrentLine))
        return {};
    return state.CurrentLine;
}

} // namespace review
