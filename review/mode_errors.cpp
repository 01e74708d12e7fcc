// The errors of each mode and the comparison of logged texts.

#include "review/mode_errors.h"

#include "platform/file_system.h"

#include <algorithm>
#include <cstddef>

namespace review {

namespace {

using platform::EqualsIgnoringAsciiCase;

char Upper(char c)
{
    return platform::UpperAscii(c);
}

// Morse elements of a character as '.' and '-', empty for none.
std::string_view MorseOf(char c)
{
    static constexpr std::string_view kLetters[26] = {
        ".-", "-...", "-.-.", "-..",  ".",   "..-.", "--.", "....", "..",   ".---", "-.-",  ".-..", "--",
        "-.", "---",  ".--.", "--.-", ".-.", "...",  "-",   "..-",  "...-", ".--",  "-..-", "-.--", "--..",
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
    case 'B':
    case 'C':
    case 'D':
    case 'E':
    case 'G':
    case 'P':
    case 'T':
    case 'V':
    case 'Z': return 1;
    case 'M':
    case 'N': return 2;
    case 'F':
    case 'S': return 3;
    case 'A':
    case 'J':
    case 'K': return 4;
    case '5':
    case '9': return 5;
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
    case ModeClass::Cw: return MorseSimilar(logged, truth);
    case ModeClass::Phone: {
        const int g = SoundGroup(logged);
        return g != 0 && g == SoundGroup(truth) && Upper(logged) != Upper(truth);
    }
    case ModeClass::Rtty: return ShiftPair(logged, truth) || ZeroOPair(logged, truth);
    case ModeClass::Other: return false;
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
    static constexpr std::string_view kDigital[] = {"RY",  "RTTY", "DG",     "DIG",  "PSK", "PSK31", "PSK63", "FT8",
                                                    "FT4", "MFSK", "OLIVIA", "JT65", "JT9", "HELL",  "SSTV"};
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
            const int change = Upper(a) == Upper(b) ? 0 : LikelySubstitution(a, b, mode) ? kEdit + 1 : 2 * kEdit + 1;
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

} // namespace review
