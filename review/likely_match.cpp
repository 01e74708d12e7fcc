// Likely matches of a NIL record among the lines of its correspondent log.

#include "review/likely_match.h"

#include "platform/file_system.h"
#include "review/leading_fields.h"
#include "review/log_line.h"
#include "platform/text_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <exception>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// --- The errors of each mode ------------------------------------------------------

char Upper(char c)
{
    return platform::UpperAscii(c);
}

// Morse elements of a character as '.' and '-', empty for none.
std::string_view MorseOf(char c)
{
    static constexpr std::string_view kLetters[26] = {
        ".-",   "-...", "-.-.", "-..",  ".",   "..-.", "--.",  "....", "..",   ".---", "-.-",  ".-..", "--",
        "-.",   "---",  ".--.", "--.-", ".-.", "...",  "-",    "..-",  "...-", ".--",  "-..-", "-.--", "--..",
    };
    static constexpr std::string_view kDigits[10] = {
        "-----", ".----", "..---", "...--", "....-", ".....", "-....", "--...", "---..", "----.",
    };
    c = Upper(c);
    if (c >= 'A' && c <= 'Z')
        return kLetters[c - 'A'];
    if (c >= '0' && c <= '9')
        return kDigits[c - '0'];
    if (c == '/')
        return "-..-.";
    return {};
}

// One element other, or one more or less at the end: what a hurried fist
// or a fading signal turns one character into.
bool MorseSimilar(char a, char b)
{
    const std::string_view x = MorseOf(a), y = MorseOf(b);
    if (x.empty() || y.empty() || x == y)
        return false;
    if (x.size() == y.size()) {
        int other = 0;
        for (size_t i = 0; i < x.size(); ++i)
            other += x[i] != y[i];
        return other == 1;
    }
    // One element more: at the end, or in a run of like elements (..- and ...-).
    const std::string_view shorter = x.size() < y.size() ? x : y, longer = x.size() < y.size() ? y : x;
    if (longer.size() != shorter.size() + 1)
        return false;
    for (size_t k = 0; k < longer.size(); ++k) {
        const bool rest = longer.substr(0, k) == shorter.substr(0, k) && longer.substr(k + 1) == shorter.substr(k);
        if (rest && (k + 1 == longer.size() || longer[k] == longer[k + 1] || (k > 0 && longer[k] == longer[k - 1])))
            return true;
    }
    return false;
}

// Sound-alike letters on phone.
int SoundGroup(char c)
{
    switch (Upper(c)) {
    case 'B': case 'C': case 'D': case 'E': case 'G': case 'P': case 'T': case 'V': case 'Z': return 1;
    case 'M': case 'N': return 2;
    case 'F': case 'S': return 3;
    case 'A': case 'J': case 'K': return 4;
    case '5': case '9': return 5;
    default: return 0;
    }
}

// The figure on the key of a letter (ITA2 as teleprinters print it), 0 for none.
char FigureOf(char c)
{
    static constexpr char kFigures[27] = "-?:$3!&#8\0().,9014'57;2/6\"";
    c = Upper(c);
    return c >= 'A' && c <= 'Z' ? kFigures[size_t(c - 'A')] : '\0';
}

// `logged` printed in the other shift of `truth`'s key.
bool ShiftPair(char logged, char truth)
{
    const char l = Upper(logged), t = Upper(truth);
    const char fl = FigureOf(l), ft = FigureOf(t);
    return (fl != '\0' && fl == t) || (ft != '\0' && ft == l);
}

bool ZeroOPair(char a, char b)
{
    a = Upper(a);
    b = Upper(b);
    return (a == '0' && b == 'O') || (a == 'O' && b == '0');
}

// A substitution the mode makes likely.
bool LikelySubstitution(char logged, char truth, ModeClass mode)
{
    switch (mode) {
    case ModeClass::Cw:
        return MorseSimilar(logged, truth);
    case ModeClass::Phone: {
        const int g = SoundGroup(logged);
        return g != 0 && g == SoundGroup(truth) && Upper(logged) != Upper(truth);
    }
    case ModeClass::Rtty:
        return ShiftPair(logged, truth) || ZeroOPair(logged, truth);
    case ModeClass::Other:
        return false;
    }
    return false;
}

constexpr size_t kMaxText = 16; // longer texts are only told equal or far

// The same Morse elements in the same order, told apart only by where the
// letters begin: KE5A heard as K5EA, A as ET.
bool SameMorseElements(std::string_view a, std::string_view b)
{
    size_t i = 0, j = 0; // characters
    size_t p = 0, q = 0; // elements within them
    std::string_view x, y;
    for (;;) {
        while (p == x.size() && i < a.size()) {
            x = MorseOf(a[i++]);
            if (x.empty())
                return false;
            p = 0;
        }
        while (q == y.size() && j < b.size()) {
            y = MorseOf(b[j++]);
            if (y.empty())
                return false;
            q = 0;
        }
        const bool endA = p == x.size(), endB = q == y.size();
        if (endA || endB)
            return endA && endB;
        if (x[p++] != y[q++])
            return false;
    }
}

// Figures for letters from one place on, or letters for figures: a lost
// shift, one error however many characters it turns.
bool LostShift(std::string_view logged, std::string_view truth)
{
    if (logged.size() != truth.size())
        return false;
    size_t first = 0;
    while (first < truth.size() && Upper(logged[first]) == Upper(truth[first]))
        ++first;
    size_t last = truth.size();
    while (last > first && Upper(logged[last - 1]) == Upper(truth[last - 1]))
        --last;
    if (first == last)
        return false;
    bool figures = false, letters = false;
    for (size_t i = first; i < last; ++i) {
        const char l = Upper(logged[i]), t = Upper(truth[i]);
        if (l == t)
            continue;
        if (FigureOf(t) != '\0' && FigureOf(t) == l)
            figures = true;
        else if (FigureOf(l) != '\0' && FigureOf(l) == t)
            letters = true;
        else
            return false;
    }
    return !(figures && letters);
}

} // namespace

ModeClass ClassOfMode(std::string_view mode)
{
    static constexpr std::string_view kPhone[] = {"PH", "SSB", "USB", "LSB", "FM", "AM"};
    static constexpr std::string_view kDigital[] = {"RY", "RTTY", "DG", "DIG", "PSK", "PSK31", "PSK63", "FT8",
                                                     "FT4", "MFSK", "OLIVIA", "JT65", "JT9", "HELL", "SSTV"};
    if (EqualsIgnoringAsciiCase(mode, "CW"))
        return ModeClass::Cw;
    for (std::string_view m : kPhone)
        if (EqualsIgnoringAsciiCase(mode, m))
            return ModeClass::Phone;
    for (std::string_view m : kDigital)
        if (EqualsIgnoringAsciiCase(mode, m))
            return ModeClass::Rtty;
    return ModeClass::Other;
}

Likeness CompareTexts(std::string_view logged, std::string_view truth, ModeClass mode)
{
    Likeness far;
    if (logged.empty() || truth.empty())
        return far;
    if (EqualsIgnoringAsciiCase(logged, truth))
        return {Difference::Equal, 0, 0};
    if (logged.size() > kMaxText || truth.size() > kMaxText)
        return far;
    // Weighted edits (changed, added, left out, neighbours swapped), each
    // cell the cost in half edits and then the number of edits, packed so
    // that the least packed value is the cheapest with the fewest edits.
    constexpr int kEdit = 16; // one edit; costs are counted in units of kEdit
    const size_t n = logged.size(), m = truth.size();
    int d[kMaxText + 1][kMaxText + 1];
    for (size_t i = 0; i <= n; ++i)
        d[i][0] = int(i) * (2 * kEdit + 1);
    for (size_t j = 0; j <= m; ++j)
        d[0][j] = int(j) * (2 * kEdit + 1);
    for (size_t i = 1; i <= n; ++i) {
        for (size_t j = 1; j <= m; ++j) {
            const char a = logged[i - 1], b = truth[j - 1];
            int best = std::min(d[i - 1][j], d[i][j - 1]) + 2 * kEdit + 1;
            const int change = Upper(a) == Upper(b)          ? 0
                               : LikelySubstitution(a, b, mode) ? kEdit + 1
                                                                : 2 * kEdit + 1;
            best = std::min(best, d[i - 1][j - 1] + change);
            if (i > 1 && j > 1 && Upper(a) == Upper(truth[j - 2]) && Upper(logged[i - 2]) == Upper(b))
                best = std::min(best, d[i - 2][j - 2] + 2 * kEdit + 1);
            d[i][j] = best;
        }
    }
    Likeness result;
    result.cost = d[n][m] / kEdit;
    result.edits = d[n][m] % kEdit;
    if (result.cost > 4) {
        result.edits = 0; // more than two edits: nothing to say but unlike
        return result;
    }
    if (mode == ModeClass::Cw && result.cost > 1 && SameMorseElements(logged, truth))
        return {Difference::Spacing, 1, 1};
    if (mode == ModeClass::Rtty && result.cost > 1 && LostShift(logged, truth))
        return {Difference::Shift, 1, 1};
    if (result.cost == result.edits) { // every edit one the mode makes likely
        switch (mode) {
        case ModeClass::Cw: result.kind = Difference::Morse; break;
        case ModeClass::Phone: result.kind = Difference::Sound; break;
        case ModeClass::Rtty: {
            bool zeroO = logged.size() == truth.size();
            for (size_t i = 0; zeroO && i < n; ++i)
                zeroO = Upper(logged[i]) == Upper(truth[i]) || ZeroOPair(logged[i], truth[i]);
            result.kind = zeroO ? Difference::ZeroO : Difference::Shift;
            break;
        }
        case ModeClass::Other: result.kind = Difference::Edit; break;
        }
    } else {
        result.kind = Difference::Edit;
    }
    return result;
}

bool IsNearCall(std::string_view a, std::string_view b)
{
    return CompareTexts(a, b, ModeClass::Other).cost <= 2;
}

namespace {

// --- The record and the window ----------------------------------------------------

// The date of a day since 1970-01-01 as 'YYYY-MM-DD' (H. Hinnant's method).
void CivilText(std::int64_t days, char out[10])
{
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = unsigned(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned mo = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t y = std::int64_t(yoe) + era * 400 + (mo <= 2);
    const unsigned yy = unsigned(std::clamp<std::int64_t>(y, 0, 9999));
    const char text[10] = {char('0' + yy / 1000),     char('0' + yy / 100 % 10), char('0' + yy / 10 % 10),
                           char('0' + yy % 10),       '-',                       char('0' + mo / 10),
                           char('0' + mo % 10),       '-',                       char('0' + d / 10),
                           char('0' + d % 10)};
    std::memcpy(out, text, 10);
}

struct Record {
    bool readable = false;
    int band = 0;
    ModeClass mode = ModeClass::Other;
    std::string_view modeText;
    std::int64_t moment = 0;      // minutes since 1970-01-01
    std::int64_t centre = 0;      // the moment the correspondent's clock showed then
    std::int64_t centreDay = 0;
    int centreMinute = 0;
    char centreDate[10] = {};
    bool nearMidnight = false;    // the window reaches into another day
    std::string_view ownCall, sentExchange, workedCall;
};

// The QSO fields of a line that the marks and the clock offset look at.
struct QsoFields {
    bool readable = false;
    int band = 0;
    std::string_view mode, date, time, ownCall, sentExchange, workedCall, receivedExchange;
    std::int64_t moment = -1;
};

QsoFields ReadQso(std::string_view line)
{
    QsoFields f;
    if (!IsQsoLine(line))
        return f;
    const QsoPart qso(line);
    FieldWalk walk(line);
    const WhenFields when = ReadWhen(walk);
    const CallFields calls = ReadCalls(walk);
    f.mode = qso.Field(when.mode);
    f.date = qso.Field(when.date);
    f.time = qso.Field(when.time);
    f.ownCall = qso.Field(calls.ownCall);
    f.sentExchange = qso.Field(calls.sentExchange);
    f.workedCall = qso.Field(calls.workedCall);
    f.receivedExchange = qso.Field(calls.receivedExchange);
    f.band = Band(AlignedFrequency(qso.Text()));
    f.moment = Moment(f.date, f.time);
    f.readable = f.moment >= 0 && !f.mode.empty() && f.band != 0;
    return f;
}

Record ReadRecord(std::string_view line, int offset)
{
    Record r;
    const QsoFields f = ReadQso(line);
    if (!f.readable || f.ownCall.empty())
        return r;
    r.band = f.band;
    r.modeText = f.mode;
    r.mode = ClassOfMode(f.mode);
    r.moment = f.moment;
    r.centre = f.moment + offset;
    r.centreDay = r.centre >= 0 ? r.centre / 1440 : (r.centre - 1439) / 1440;
    r.centreMinute = int(r.centre - r.centreDay * 1440);
    CivilText(r.centreDay, r.centreDate);
    r.nearMidnight = r.centreMinute < kWindowMinutes || r.centreMinute > 1439 - kWindowMinutes;
    r.ownCall = f.ownCall;
    r.sentExchange = f.sentExchange;
    r.workedCall = f.workedCall;
    r.readable = true;
    return r;
}

// What a row that passes the band, mode and time has against the record.
struct Candidate {
    int minutes = 0; // row's time less the record's
    Likeness call, exchange;
    std::string_view worked, received;
    int penalty = 0;
};

class Scorer {
public:
    Scorer(std::string_view record, const MarkOptions& options)
        : options_(options), record_(ReadRecord(record, options.offset.known ? options.offset.minutes : 0))
    {
        if (options_.oneEditRule)
            record_.mode = ModeClass::Other;
        // Within one day, the times of the window as texts 'HHMM' read as
        // numbers in text order: a time outside [first, last] in that order
        // is outside the window, valid or not.
        if (record_.readable && !record_.nearMidnight) {
            firstTime_ = TimeText(record_.centreMinute - kWindowMinutes);
            lastTime_ = TimeText(record_.centreMinute + kWindowMinutes);
        }
    }
    bool Readable() const { return record_.readable; }
    const Record& TheRecord() const { return record_; }

    [[gnu::always_inline]] bool Score(std::string_view line, Candidate& c)
    {
        if (!IsQsoLine(line))
            return false;
        // Most lines are far from the record in time: tell that first, with
        // as little reading as can be, before anything else is read.
        std::int64_t apart = 0;
        const LeadingFields lead = leading_.Read(line);
        if (lead.known) {
            if (lead.time.size() != 4)
                return false;
            const std::uint32_t time = TextOrder(lead.time.data());
            if (time < firstTime_ || time > lastTime_ || !InWindow(lead.date, lead.time, apart))
                return false;
        }
        FieldWalk walk(line);
        const WhenFields when = ReadWhen(walk);
        if (!lead.known && !InWindow(when.date, when.time, apart))
            return false;

        const QsoPart qso(line);
        if (qso.Field(when.date).empty() || qso.Field(when.time).empty() ||
            !EqualsIgnoringAsciiCase(qso.Field(when.mode), record_.modeText) ||
            Band(AlignedFrequency(qso.Text())) != record_.band)
            return false;
        const CallFields calls = ReadCalls(walk);
        c.worked = qso.Field(calls.workedCall);
        if (c.worked.empty())
            return false;
        c.received = qso.Field(calls.receivedExchange);
        c.call = CompareTexts(c.worked, record_.ownCall, record_.mode);
        c.exchange = record_.sentExchange.empty() ? Likeness{}
                                                  : CompareTexts(c.received, record_.sentExchange, record_.mode);
        if (options_.oneEditRule) {
            if (c.call.cost > 2 && c.exchange.cost != 0)
                return false;
        } else if (c.call.cost > 2 && c.exchange.cost != 0 && !(c.call.cost <= 3 && c.exchange.cost <= 1)) {
            // Two edits count only where both are likely ones; a likely and
            // a plain one only with the exchange nearly as sent.
            return false;
        }
        const int off = int(apart);
        c.minutes = int(apart + (record_.centre - record_.moment));
        c.penalty = 4 * std::min(c.call.cost, 6) + 2 * std::min(c.exchange.cost, 4) + (off < 0 ? -off : off);
        return true;
    }

private:
    bool InWindow(std::string_view date, std::string_view time, std::int64_t& apart) const
    {
        const int minute = MinuteOfDay(time);
        if (minute < 0)
            return false;
        if (SameDate(date, std::string_view(record_.centreDate, 10))) {
            apart = minute - record_.centreMinute;
        } else {
            if (!record_.nearMidnight)
                return false;
            const std::int64_t moment = Moment(date, time);
            if (moment < 0)
                return false;
            apart = moment - record_.centre;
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

    MarkOptions options_;
    Record record_;
    LeadingFieldReader leading_;
    std::uint32_t firstTime_ = 0, lastTime_ = 0xFFFFFFFFu; // no bound near midnight
};

// --- Reasons in words --------------------------------------------------------------

std::string Count(int n, std::string_view one, std::string_view many)
{
    static constexpr std::string_view kNumbers[] = {"no", "one", "two", "three", "four"};
    return std::string(kNumbers[std::clamp(n, 0, 4)]) + " " + std::string(n == 1 ? one : many);
}

// How `logged` differs from `truth`: "one Morse-similar letter from Q1AA".
std::string HowFar(const Likeness& l, std::string_view truth, std::string_view letter)
{
    const std::string s(letter);
    std::string how;
    switch (l.kind) {
    case Difference::Equal: return {};
    case Difference::Morse: how = Count(l.edits, "Morse-similar " + s, "Morse-similar " + s + "s"); break;
    case Difference::Spacing: how = s + "s split or joined"; break;
    case Difference::Sound: how = Count(l.edits, "sound-alike " + s, "sound-alike " + s + "s"); break;
    case Difference::Shift: how = l.edits == 1 ? "a shift error" : Count(l.edits, "", "shift errors"); break;
    case Difference::ZeroO: how = "\xC3\x98 and O swapped"; break;
    case Difference::Edit: how = Count(l.edits, s, s + "s"); break;
    case Difference::Far: return "unlike " + std::string(truth);
    }
    return how + " from " + std::string(truth);
}

std::string Reason(const Candidate& c, const Record& r, const ClockOffset& offset)
{
    std::string reason = "call " + std::string(c.worked);
    if (c.call.kind == Difference::Equal)
        reason += ", the record's own call";
    else
        reason += ", " + HowFar(c.call, r.ownCall, "letter");
    if (c.exchange.kind == Difference::Equal)
        reason += "; exchange " + std::string(c.received) + " as sent";
    else if (c.exchange.cost <= 2)
        reason += "; exchange " + std::string(c.received) + ", " + HowFar(c.exchange, r.sentExchange, "character");
    reason += "; ";
    if (c.minutes == 0)
        reason += "same minute as the record";
    else
        reason += std::to_string(c.minutes < 0 ? -c.minutes : c.minutes) + " min " +
                  (c.minutes < 0 ? "before" : "after") + " the record";
    if (offset.known && offset.minutes != 0)
        reason += " (clock offset of this log " + std::string(offset.minutes > 0 ? "+" : "-") +
                  std::to_string(offset.minutes < 0 ? -offset.minutes : offset.minutes) + " min)";
    reason += "; same band and mode";
    return reason;
}

// `prefetch(i)` asks for the bytes of line i early: the test of a line is
// short, so without it the pass waits on memory for every line.
template <typename LineAt, typename Prefetch>
LikelyMatches MarkOver(std::string_view record, size_t count, LineAt lineAt, Prefetch prefetch,
                       const MarkOptions& options)
{
    constexpr size_t kAhead = 16;
    LikelyMatches result;
    result.offset = options.offset;
    Scorer scorer(record, options);
    if (!scorer.Readable())
        return result;
    std::vector<Candidate> found;
    Candidate c; // filled in by a row that passes
    for (size_t i = 0; i < count; ++i) {
        if (i + kAhead < count)
            prefetch(i + kAhead);
        if (scorer.Score(lineAt(i), c)) {
            result.marks.push_back(LikelyMatch{int(i), c.penalty, false, {}});
            found.push_back(c);
        }
    }
    size_t best = 0;
    for (size_t k = 0; k < found.size(); ++k) {
        const auto key = [&](size_t x) { return std::pair(found[x].penalty, std::abs(found[x].minutes)); };
        if (key(k) < key(best))
            best = k;
        result.marks[k].reason = Reason(found[k], scorer.TheRecord(), options.offset);
    }
    if (!found.empty())
        result.marks[best].best = true;
    return result;
}

// --- The clock offset --------------------------------------------------------------

// Tells the lines that cannot hold a call from its first two characters,
// letter case ignored, 16 places at a time: the pair's QSOs are a few lines
// among thousands, and most lines are passed over by this alone.
class CallFilter {
public:
    explicit CallFilter(std::string_view call)
        : a_(char(call.empty() ? 0 : call[0] | 0x20)), b_(char(call.size() < 2 ? 0 : call[1] | 0x20))
    {
    }
    bool MayHold(std::string_view line) const
    {
        const char* p = line.data();
        const size_t n = line.size();
        size_t i = 0;
#if defined(__SSE2__)
        const __m128i fold = _mm_set1_epi8(0x20), a = _mm_set1_epi8(a_), b = _mm_set1_epi8(b_);
        for (; i + 17 <= n; i += 16) {
            const __m128i x = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), fold);
            const __m128i y = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1)), fold);
            if (_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(x, a), _mm_cmpeq_epi8(y, b))) != 0)
                return true;
        }
#endif
        for (; i + 1 < n; ++i)
            if (char(p[i] | 0x20) == a_ && char(p[i + 1] | 0x20) == b_)
                return true;
        return false;
    }

private:
    char a_, b_;
};

template <typename CheckedAt, typename ShownAt>
ClockOffset OffsetOver(std::string_view record, size_t checkedCount, CheckedAt checkedAt, size_t shownCount,
                       ShownAt shownAt)
{
    ClockOffset offset;
    const QsoFields r = ReadQso(record);
    if (r.ownCall.empty() || r.workedCall.empty())
        return offset;
    // The checked log's other QSOs with the correspondent: with fewer than
    // two there is no offset, and the correspondent's log is not read.
    const CallFilter ownCall(r.ownCall), workedCall(r.workedCall);
    std::vector<QsoFields> mine;
    for (size_t i = 0; i < checkedCount; ++i) {
        const std::string_view line = checkedAt(i);
        if (!IsQsoLine(line) || !workedCall.MayHold(line) || IsNilRecord(line))
            continue; // a NIL record has no counterpart to measure by
        QsoFields f = ReadQso(line);
        if (f.readable && EqualsIgnoringAsciiCase(f.workedCall, r.workedCall))
            mine.push_back(f);
    }
    offset.pairs = int(mine.size());
    if (mine.size() < 2)
        return offset;
    // The correspondent's lines naming the checked station.
    std::vector<QsoFields> theirs;
    for (size_t i = 0; i < shownCount; ++i) {
        const std::string_view line = shownAt(i);
        if (!IsQsoLine(line) || !ownCall.MayHold(line))
            continue;
        QsoFields f = ReadQso(line);
        if (f.readable && EqualsIgnoringAsciiCase(f.workedCall, r.ownCall))
            theirs.push_back(f);
    }
    // Each of the checked log's QSOs with the differences to the
    // correspondent's QSOs of the same band and mode within three hours.
    // The offset is the difference most QSOs agree on within two minutes;
    // each QSO then counts with its counterpart nearest in time to it, and
    // the offset is the median of those differences.
    constexpr int kFarthest = 180, kAgree = 2;
    std::vector<std::vector<int>> candidates;
    for (const QsoFields& f : mine) {
        std::vector<int> differences;
        for (const QsoFields& t : theirs)
            if (t.band == f.band && EqualsIgnoringAsciiCase(t.mode, f.mode) && std::abs(t.moment - f.moment) <= kFarthest)
                differences.push_back(int(t.moment - f.moment));
        if (!differences.empty())
            candidates.push_back(std::move(differences));
    }
    int fit = 0, support = 0;
    for (const std::vector<int>& qso : candidates) {
        for (int d : qso) {
            int agree = 0;
            for (const std::vector<int>& other : candidates)
                agree += std::any_of(other.begin(), other.end(), [d](int e) { return std::abs(e - d) <= kAgree; });
            if (agree > support || (agree == support && std::abs(d) < std::abs(fit))) {
                fit = d;
                support = agree;
            }
        }
    }
    if (support < 2)
        return offset;
    std::vector<int> agreeing;
    for (const std::vector<int>& qso : candidates) {
        const int nearest = *std::min_element(qso.begin(), qso.end(),
                                              [fit](int a, int b) { return std::abs(a - fit) < std::abs(b - fit); });
        if (std::abs(nearest - fit) <= kAgree)
            agreeing.push_back(nearest);
    }
    std::sort(agreeing.begin(), agreeing.end());
    offset.known = true;
    offset.minutes = agreeing[agreeing.size() / 2];
    return offset;
}

} // namespace

ClockOffset FindClockOffset(std::string_view record, std::span<const std::string_view> checked,
                            std::span<const std::string_view> shown)
{
    return OffsetOver(
        record, checked.size(), [&](size_t i) { return checked[i]; }, shown.size(), [&](size_t i) { return shown[i]; });
}

ClockOffset FindClockOffset(std::string_view record, const std::vector<std::string>& checked,
                            const std::vector<std::string>& shown)
{
    return OffsetOver(
        record, checked.size(), [&](size_t i) { return std::string_view(checked[i]); }, shown.size(),
        [&](size_t i) { return std::string_view(shown[i]); });
}

ClockOffset FindClockOffset(std::string_view record, const std::vector<std::string>& checked,
                            const LineSequence& shown)
{
    return OffsetOver(
        record, checked.size(), [&](size_t i) { return std::string_view(checked[i]); }, shown.size(),
        [&](size_t i) { return shown[i]; });
}

const LikelyMatch* LikelyMatches::Best() const
{
    for (const LikelyMatch& m : marks)
        if (m.best)
            return &m;
    return nullptr;
}

std::vector<bool> LikelyMatches::Flags(size_t rows) const
{
    std::vector<bool> flags(rows, false);
    for (const LikelyMatch& m : marks)
        if (size_t(m.row) < rows)
            flags[size_t(m.row)] = true;
    return flags;
}

LikelyMatches MarkLikelyMatches(std::string_view record, std::span<const std::string_view> lines,
                                const MarkOptions& options)
{
    return MarkOver(
        record, lines.size(), [&lines](size_t i) { return lines[i]; },
        [&lines](size_t i) { __builtin_prefetch(lines[i].data()); }, options);
}

LikelyMatches MarkLikelyMatches(std::string_view record, const std::vector<std::string>& lines,
                                const MarkOptions& options)
{
    return MarkOver(
        record, lines.size(), [&lines](size_t i) { return std::string_view(lines[i]); },
        [&lines](size_t i) { __builtin_prefetch(lines[i].data()); }, options);
}

LikelyMatches MarkLikelyMatches(std::string_view record, const LineSequence& lines, const MarkOptions& options)
{
    // The lines of a block lie one after the other, in the order read: the
    // processor fetches them ahead by itself. A list still holding just its
    // block's lines is read from the block, without finding each line's run.
    if (lines.IsBlockUnchanged()) {
        const platform::LineBlock& block = *lines.Block();
        return MarkOver(
            record, block.Count(), [&block](size_t i) { return block.Line(i); }, [](size_t) {}, options);
    }
    return MarkOver(
        record, lines.size(), [&lines](size_t i) { return lines[i]; }, [](size_t) {}, options);
}

LikelyMatches MarkLikelyMatches(std::string_view record, const LineListSurface& lines, const MarkOptions& options)
{
    return MarkLikelyMatches(record, lines.Lines(), options);
}

std::vector<bool> FindLikelyMatches(std::string_view record, const std::vector<std::string>& lines)
{
    return MarkLikelyMatches(record, lines).Flags(lines.size());
}

std::vector<bool> FindLikelyMatches(std::string_view record, const LineSequence& lines)
{
    return MarkLikelyMatches(record, lines).Flags(lines.size());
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

const std::vector<std::string>& CheckedLogLines::ReadFor(const ReviewState& state)
{
    const std::string& path = state.CheckedLog.Path();
    if (path != path_) {
        path_ = path;
        lines_.clear();
        try {
            if (!path.empty())
                lines_ = platform::ReadAllLines(path);
        } catch (const std::exception&) {
            lines_.clear(); // no offset then: the marks need none
        }
    }
    return lines_;
}

LikelyMatches MarkShownLikelyMatches(const ReviewState& state, const LineSequence& shown,
                                     CheckedLogLines& checked)
{
    const std::string_view record = ShownRecord(state);
    MarkOptions options;
    if (!record.empty())
        options.offset = FindClockOffset(record, checked.ReadFor(state), shown);
    return MarkLikelyMatches(record, shown, options);
}

} // namespace review
