// The bands of the frequency field.

#include "review/band_plan.h"

#include "platform/file_system.h"

#include <array>

namespace review {

using platform::EqualsIgnoringAsciiCase;

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

struct KhzRange {
    long low, high;
};
// The position plus one is the band number, so the order matters; both ends belong to the band.
constexpr std::array<KhzRange, 16> kKhzBands = {{
    {1800, 2000},
    {3500, 4000},
    {7000, 7300},
    {10100, 10150},
    {14000, 14350},
    {18068, 18168},
    {21000, 21450},
    {24890, 24990},
    {28000, 29700},
    {50000, 54000},
    {70000, 71000},
    {144000, 148000},
    {222000, 225000},
    {420000, 450000},
    {902000, 928000},
    {1240000, 1300000},
}};
// Several texts may share a band, as 122G and 123G share 24. '50' to '1.2G' repeat the numbers 10
// to 16 of the kHz ranges.
struct Designator {
    std::string_view text;
    int band;
};
// The bands from 6 m up as Cabrillo writes them.
constexpr std::array<Designator, 19> kDesignators = {{
    {"50", 10},   {"70", 11},   {"144", 12},  {"222", 13},  {"432", 14},   {"902", 15}, {"1.2G", 16},
    {"2.3G", 17}, {"3.4G", 18}, {"5.7G", 19}, {"10G", 20},  {"24G", 21},   {"47G", 22}, {"75G", 23},
    {"122G", 24}, {"123G", 24}, {"134G", 25}, {"241G", 26}, {"LIGHT", 27},
}};

} // namespace

namespace {

// The band of a frequency in kHz, possibly with a fraction ('3510',
// '3510.5'); 0 for none.
int BandOfKhz(std::string_view frequency)
{
    long khz = 0;
    size_t i = 0;
    for (; i < frequency.size() && IsDigit(frequency[i]); ++i) {
        khz = khz * 10 + (frequency[i] - '0');
        // Stops a long run of digits before khz can overflow a 32-bit long; the bound is far above
        // the last range.
        if (khz > 100000000)
            return 0;
    }
    if (i == 0)
        return 0;
    // A fraction needs a point and at least one digit, so '3510.' is refused. Its value is
    // dropped: '7300.9' counts as 7300, band 3.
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

} // namespace

int Band(std::string_view frequency)
{
    // No designator is a frequency in kHz of a band: the commoner kHz first.
    if (const int band = BandOfKhz(frequency); band != 0)
        return band;
    // '144' gets this far because 144 kHz lies in no range; it gives 12, as '144000' does above.
    for (const Designator& d : kDesignators)
        if (EqualsIgnoringAsciiCase(frequency, d.text))
            return d.band;
    return 0;
}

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
    // Index 8 is the 9th character. 'QSO: 14000 CW' has begin 5, end 10 and next 11 and passes;
    // 'QSO: 50 CW' has next 8, the mode already standing there, and gives an empty result. A line
    // of four characters or fewer leaves begin equal to end.
    if (end == begin || begin > 8 || next <= 8)
        return {};
    return qso.substr(begin, end - begin);
}

} // namespace review
