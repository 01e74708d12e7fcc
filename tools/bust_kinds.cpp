/*
 * Turns a correct call into a wrongly copied one, imitating Morse, phone and teleprinter errors or
 * plain slips. The partner functions say which character another may be taken for, ' ' meaning
 * none, and ReplaceOne and ReplaceTwo apply them from a random place on; Spacing, Shift and Typo
 * edit the string directly. BustCall picks the edit by kind, checks the shape of the result and
 * retries, while LikelyEdit picks by mode and edits in place. The random numbers all come from the
 * one generator handed along, so adding, dropping or reordering a draw changes what a given pick
 * yields.
 */
#include "tools/bust_kinds.h"

#include "tools/split_mix64.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace contest {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view kCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// Confusions as operators report them, not all of them one Morse element
// apart (F for L, K for R, A for N are heard too).
constexpr std::array<std::pair<char, char>, 32> kMorsePairs = {{
    {'E', 'I'}, {'I', 'S'}, {'S', 'H'}, {'H', '5'}, {'U', 'V'}, {'V', '4'}, {'A', 'W'}, {'W', 'J'},
    {'J', '1'}, {'N', 'D'}, {'D', 'B'}, {'B', '6'}, {'T', 'M'}, {'M', 'O'}, {'O', '0'}, {'K', 'Y'},
    {'R', 'L'}, {'G', 'Z'}, {'U', 'F'}, {'P', 'J'}, {'A', 'R'}, {'1', '2'}, {'2', '3'}, {'3', '4'},
    {'6', '7'}, {'7', '8'}, {'8', '9'}, {'9', '0'}, {'G', 'Q'}, {'F', 'L'}, {'K', 'R'}, {'A', 'N'},
}};

// One letter's Morse elements sent as two letters, or two as one.
constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kSplits = {{
    {"A", "ET"},
    {"N", "TE"},
    {"I", "EE"},
    {"M", "TT"},
    {"S", "IE"},
    {"H", "SE"},
    {"U", "IT"},
    {"W", "AT"},
    {"D", "NE"},
    {"R", "AE"},
    {"K", "NT"},
    {"G", "ME"},
    {"O", "MT"},
    {"B", "DE"},
}};

// Sound-alike groups on phone, C and the figures 5 and 9 among them.
constexpr std::array<std::string_view, 6> kSoundGroups = {"BCDEGPTVZ", "MN", "FS", "AJK", "59", "IY"};

// The figure on each letter's key of a teleprinter, ' ' for none.
constexpr std::string_view kFigures = "-?:$3!&#8 ().,9014'57;2/6\"";

char FigureOf(char letter)
{
    // The range check keeps the index inside the 26 entries. J has a blank there, so it comes back
    // as ' ' just like a character that is no letter.
    return letter >= 'A' && letter <= 'Z' ? kFigures[size_t(letter - 'A')] : ' ';
}

} // namespace

char LetterOf(char figure)
{
    // The place in kFigures is the letter's distance from A: '9' is at 14, which gives O. A space
    // must be refused explicitly, since it would be found at J's blank entry.
    const size_t at = kFigures.find(figure);
    return figure != ' ' && at != std::string_view::npos ? char('A' + at) : ' ';
}

namespace {

bool IsLetter(char c)
{
    return c >= 'A' && c <= 'Z';
}

// A character of `text` replaced by one it is confused with, when `pairs`
// holds one for it; tries the places from a random one on.
template <typename Partner>
bool ReplaceOne(std::string& text, SplitMix64& rng, Partner partner, size_t avoid = std::string::npos)
{
    // The text must not be empty, as the place is drawn below its length.
    const size_t start = size_t(rng.Below(text.size()));
    for (size_t k = 0; k < text.size(); ++k) {
        const size_t i = (start + k) % text.size();
        // The default npos equals no index, so nothing is skipped unless a caller names a place.
        if (i == avoid)
            continue;
        const char other = partner(text[i], rng);
        if (other != ' ' && other != text[i]) {
            text[i] = other;
            return true;
        }
    }
    return false;
}

// Two characters replaced, at two places.
template <typename Partner>
void ReplaceTwo(std::string& text, SplitMix64& rng, Partner partner)
{
    const std::string before = text;
    ReplaceOne(text, rng, partner);
    // The first differing place is where the first replacement fell. If nothing was replaced, this
    // ends at the text's length, which excludes no place.
    size_t changed = 0;
    while (changed < text.size() && text[changed] == before[changed])
        ++changed;
    ReplaceOne(text, rng, partner, changed);
}

char MorsePartner(char c, SplitMix64& rng)
{
    std::vector<char> options;
    // The pairs hold in both directions, so both sides are searched: A collects W, R and N, each
    // equally likely to be drawn.
    for (const auto& [a, b] : kMorsePairs) {
        if (a == c)
            options.push_back(b);
        if (b == c)
            options.push_back(a);
    }
    return options.empty() ? ' ' : options[size_t(rng.Below(options.size()))];
}

char SoundPartner(char c, SplitMix64& rng)
{
    for (std::string_view group : kSoundGroups) {
        if (group.find(c) == std::string_view::npos)
            continue;
        // Ends because each group holds at least two different characters, so one other than c can
        // be drawn.
        for (;;) {
            const char other = group[size_t(rng.Below(group.size()))];
            if (other != c)
                return other;
        }
    }
    return ' ';
}

char ShiftPartner(char c, SplitMix64&)
{
    return IsLetter(c) ? FigureOf(c) : LetterOf(c);
}

void Spacing(std::string& call, SplitMix64& rng)
{
    // Join two letters into one where the call has such a pair, else split one.
    const bool join = rng.Chance(0.4);
    // The first pass tries what `join` chose and the second the opposite, so a call with nothing
    // to join is split instead, and the other way round.
    for (int pass = 0; pass < 2; ++pass) {
        const size_t start = size_t(rng.Below(call.size()));
        for (size_t k = 0; k < call.size(); ++k) {
            const size_t i = (start + k) % call.size();
            for (const auto& [one, two] : kSplits) {
                // At the last character the compare sees one character only, which never equals a
                // two-letter entry. W1ET joins to W1A.
                if ((join != (pass == 1)) && call.compare(i, 2, two) == 0) {
                    call.replace(i, 2, one);
                    return;
                }
                // The first character is never split, though a join may start there. K1AB can
                // become K1ETB.
                if ((join == (pass == 1)) && call[i] == one[0] && i > 0) {
                    call.replace(i, 1, two);
                    return;
                }
            }
        }
    }
}

void Shift(std::string& call, SplitMix64& rng)
{
    // From a random place on, the characters of one kind (letters or
    // figures) print in the other shift, as far as they have a partner.
    const size_t start = 1 + size_t(rng.Below(call.size() - 1));
    // The start is drawn from 1 on, so the call needs two characters or more, and the first one is
    // tried last, after wrapping round.
    for (size_t k = 0; k < call.size(); ++k) {
        size_t i = (start + k) % call.size();
        if (ShiftPartner(call[i], rng) == ' ')
            continue;
        const bool letters = IsLetter(call[i]);
        // The run stops at the end of the call or at a change of kind and does not wrap. In K5EA a
        // start at E gives K53-, while a start at 5 gives KTEA.
        for (; i < call.size() && IsLetter(call[i]) == letters && ShiftPartner(call[i], rng) != ' '; ++i)
            call[i] = ShiftPartner(call[i], rng);
        return;
    }
}

void Typo(std::string& call, SplitMix64& rng)
{
    // Each branch below leaves the call different from what it was; BustCall and LikelyEdit rely
    // on this for their plain edits.
    const size_t i = size_t(rng.Below(call.size()));
    switch (rng.Below(4)) {
    case 0: {
        char c = call[i];
        while (c == call[i])
            c = kCharacters[size_t(rng.Below(kCharacters.size()))];
        call[i] = c;
        break;
    }
    // The letter goes in before place i, so never after the last character.
    case 1: call.insert(call.begin() + long(i), kAlphabet[size_t(rng.Below(kAlphabet.size()))]); break;
    case 2:
        // Calls of three characters or fewer are not shortened; they take the swap below instead.
        if (call.size() > 3) {
            call.erase(i, 1);
            break;
        }
        [[fallthrough]];
    default:
        // Swapping equal neighbours would change nothing, and the last character has no neighbour,
        // so these get an X, or a Y where X already stands: K1AA at its first A becomes K1XA.
        if (i + 1 < call.size() && call[i] != call[i + 1])
            std::swap(call[i], call[i + 1]);
        else
            call[i] = call[i] == 'X' ? 'Y' : 'X';
        break;
    }
}

} // namespace

void LikelyEdit(std::string& call, Mode mode, SplitMix64& rng)
{
    // Any mode other than CW and SSB takes the teleprinter shift, here for a single character and
    // not for a run as in Shift.
    const bool done = mode == Mode::CW    ? ReplaceOne(call, rng, MorsePartner)
                      : mode == Mode::SSB ? ReplaceOne(call, rng, SoundPartner)
                                          : ReplaceOne(call, rng, ShiftPartner);
    if (!done)
        Typo(call, rng);
}

std::string_view BustKindName(BustKind kind)
{
    // The names are indexed by the enum's value, so their order must follow BustKind and a new
    // kind needs its name at the same position.
    static constexpr std::array<std::string_view, kBustKinds> kNames = {
        "morse",   "morse x2", "spacing",     "sound",      "sound x2",       "shift",         "zero/O",     "typo",
        "typo x2", "exchange", "clock drift", "clock hour", "no counterpart", "call+exchange", "clock only",
    };
    return kNames[size_t(kind)];
}

std::string BustCall(std::string_view call, BustKind kind, uint64_t pick)
{
    // Seeded once, before the attempts: the same arguments give the same result, yet each retry
    // continues the sequence and draws anew.
    SplitMix64 rng(pick);
    std::string out(call);
    for (int attempt = 0; attempt < 16; ++attempt) {
        // Each attempt starts from the true call, so edits of a failed one do not pile up.
        out = std::string(call);
        switch (kind) {
        case BustKind::Morse: ReplaceOne(out, rng, MorsePartner); break;
        case BustKind::Morse2: ReplaceTwo(out, rng, MorsePartner); break;
        case BustKind::Spacing: Spacing(out, rng); break;
        case BustKind::Sound: ReplaceOne(out, rng, SoundPartner); break;
        case BustKind::Sound2: ReplaceTwo(out, rng, SoundPartner); break;
        case BustKind::Shift: Shift(out, rng); break;
        case BustKind::ZeroO:
            ReplaceOne(out, rng, [](char c, SplitMix64&) { return c == 'O' ? '0' : c == '0' ? 'O' : ' '; });
            break;
        case BustKind::Typo: Typo(out, rng); break;
        case BustKind::Typo2: {
            Typo(out, rng);
            const std::string once = out;
            // The second edit is drawn again from the once-edited call whenever it restores the
            // original, such as a swap of the same two characters back.
            do {
                out = once;
                Typo(out, rng);
            } while (out == std::string(call));
            break;
        }
        default: Typo(out, rng); break;
        }
        size_t differing = 0;
        // Only the common length is compared; the kinds that use the count also demand equal
        // sizes, so a longer or shorter result cannot pass.
        for (size_t i = 0; i < out.size() && i < call.size(); ++i)
            differing += out[i] != call[i];
        const bool sameSize = out.size() == call.size();
        bool made = out != call;
        switch (kind) {
        case BustKind::Morse:
        case BustKind::Sound:
        case BustKind::ZeroO: made = sameSize && differing == 1; break;
        case BustKind::Morse2:
        case BustKind::Sound2: made = sameSize && differing == 2; break;
        // A split adds one character and a join removes one, so an unchanged length means no such
        // edit was found.
        case BustKind::Spacing: made = out.size() + 1 == call.size() || out.size() == call.size() + 1; break;
        case BustKind::Shift: made = made && sameSize; break;
        default: break;
        }
        if (made)
            return out;
    }
    // Reached when no attempt gave the required shape, for example ZeroO on a call without O or 0,
    // or Morse2 where only one character has a partner.
    return {};
}

std::string_view ExchangeKindName(ExchangeKind kind)
{
    static constexpr std::array<std::string_view, 4> kNames = {"CQ zone", "ITU zone", "serial", "state or power"};
    return kNames[size_t(kind)];
}

} // namespace contest
