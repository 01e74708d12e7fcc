#include "tools/busted_contest.h"

#include "tools/busted_logs.h"
#include "tools/split_mix64.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>
#include <stdexcept>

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
    {"A", "ET"}, {"N", "TE"}, {"I", "EE"}, {"M", "TT"}, {"S", "IE"}, {"H", "SE"}, {"U", "IT"},
    {"W", "AT"}, {"D", "NE"}, {"R", "AE"}, {"K", "NT"}, {"G", "ME"}, {"O", "MT"}, {"B", "DE"},
}};

// Sound-alike groups on phone, C and the figures 5 and 9 among them.
constexpr std::array<std::string_view, 6> kSoundGroups = {"BCDEGPTVZ", "MN", "FS", "AJK", "59", "IY"};

// The figure on each letter's key of a teleprinter, ' ' for none.
constexpr std::string_view kFigures = "-?:$3!&#8 ().,9014'57;2/6\"";

char FigureOf(char letter)
{
    return letter >= 'A' && letter <= 'Z' ? kFigures[size_t(letter - 'A')] : ' ';
}

char LetterOf(char figure)
{
    const size_t at = kFigures.find(figure);
    return figure != ' ' && at != std::string_view::npos ? char('A' + at) : ' ';
}

bool IsLetter(char c) { return c >= 'A' && c <= 'Z'; }

// A character of `text` replaced by one it is confused with, when `pairs`
// holds one for it; tries the places from a random one on.
template <typename Partner>
bool ReplaceOne(std::string& text, SplitMix64& rng, Partner partner, size_t avoid = std::string::npos)
{
    const size_t start = size_t(rng.Below(text.size()));
    for (size_t k = 0; k < text.size(); ++k) {
        const size_t i = (start + k) % text.size();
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
    size_t changed = 0;
    while (changed < text.size() && text[changed] == before[changed])
        ++changed;
    ReplaceOne(text, rng, partner, changed);
}

char MorsePartner(char c, SplitMix64& rng)
{
    std::vector<char> options;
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
    for (int pass = 0; pass < 2; ++pass) {
        const size_t start = size_t(rng.Below(call.size()));
        for (size_t k = 0; k < call.size(); ++k) {
            const size_t i = (start + k) % call.size();
            for (const auto& [one, two] : kSplits) {
                if ((join != (pass == 1)) && call.compare(i, 2, two) == 0) {
                    call.replace(i, 2, one);
                    return;
                }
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
    for (size_t k = 0; k < call.size(); ++k) {
        size_t i = (start + k) % call.size();
        if (ShiftPartner(call[i], rng) == ' ')
            continue;
        const bool letters = IsLetter(call[i]);
        for (; i < call.size() && IsLetter(call[i]) == letters && ShiftPartner(call[i], rng) != ' '; ++i)
            call[i] = ShiftPartner(call[i], rng);
        return;
    }
}

void Typo(std::string& call, SplitMix64& rng)
{
    const size_t i = size_t(rng.Below(call.size()));
    switch (rng.Below(4)) {
    case 0: {
        char c = call[i];
        while (c == call[i])
            c = kCharacters[size_t(rng.Below(kCharacters.size()))];
        call[i] = c;
        break;
    }
    case 1:
        call.insert(call.begin() + long(i), kAlphabet[size_t(rng.Below(kAlphabet.size()))]);
        break;
    case 2:
        if (call.size() > 3) {
            call.erase(i, 1);
            break;
        }
        [[fallthrough]];
    default:
        if (i + 1 < call.size() && call[i] != call[i + 1])
            std::swap(call[i], call[i + 1]);
        else
            call[i] = call[i] == 'X' ? 'Y' : 'X';
        break;
    }
}

// The mode's commonest bust: one likely edit.
void LikelyOne(std::string& call, Mode mode, SplitMix64& rng)
{
    const bool done = mode == Mode::CW    ? ReplaceOne(call, rng, MorsePartner)
                      : mode == Mode::SSB ? ReplaceOne(call, rng, SoundPartner)
                                          : ReplaceOne(call, rng, ShiftPartner);
    if (!done)
        Typo(call, rng);
}

// Calls of many shapes: one or two prefix letters, suffixes of one to three.
constexpr CallShape kCallShape{0.5, 0.2, 0.5};

struct Contact {
    size_t a = 0, b = 0;          // stations; b >= logs for a station without a log
    std::string otherCall;        // b's call when it sent no log
    int minute = 0;               // true time, from the contest's start
    int band = 0;
    Mode mode = Mode::CW;
    int record = -1;              // index into the records
};

const std::array<Band, 4> kBands = {kBand80m, kBand40m, kBand20m, kBand15m};

} // namespace

std::string_view BustKindName(BustKind kind)
{
    static constexpr std::array<std::string_view, kBustKinds> kNames = {
        "morse", "morse x2", "spacing", "sound", "sound x2", "shift", "zero/O",
        "typo",  "typo x2",  "exchange", "clock drift", "clock hour", "no counterpart",
        "call+exchange", "clock only",
    };
    return kNames[size_t(kind)];
}

std::string BustCall(std::string_view call, BustKind kind, uint64_t pick)
{
    SplitMix64 rng(pick);
    std::string out(call);
    for (int attempt = 0; attempt < 16; ++attempt) {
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
            do {
                out = once;
                Typo(out, rng);
            } while (out == std::string(call));
            break;
        }
        default: Typo(out, rng); break;
        }
        size_t differing = 0;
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
        case BustKind::Spacing: made = out.size() + 1 == call.size() || out.size() == call.size() + 1; break;
        case BustKind::Shift: made = made && sameSize; break;
        default: break;
        }
        if (made)
            return out;
    }
    return {};
}

namespace {

// `count` calls not taken yet, drawn in turn.
std::vector<std::string> DrawCalls(SplitMix64& rng, std::set<std::string>& taken, size_t count)
{
    std::vector<std::string> calls;
    while (calls.size() < count) {
        std::string call = DrawCall(rng, kCallShape);
        if (taken.insert(call).second)
            calls.push_back(call);
    }
    return calls;
}

// Each log's clock: mostly right, some a few minutes off, some drifting
// past ten minutes, some an hour off.
std::vector<int> DrawClocks(SplitMix64& rng, size_t logs)
{
    std::vector<int> clock(logs, 0);
    for (int& c : clock) {
        const double u = rng.Unit();
        const int sign = rng.Chance(0.5) ? 1 : -1;
        if (u < 0.12)
            c = sign * rng.Between(1, 3);
        else if (u < 0.22)
            c = sign * rng.Between(11, 20);
        else if (u < 0.30)
            c = sign * (60 + rng.Between(0, 1));
    }
    return clock;
}

// Half of each log's QSOs with other logs (the first `between` contacts
// drawn), half with stations without one; ordered by minute.
std::vector<Contact> DrawContacts(SplitMix64& rng, const BustedContestOptions& o, size_t between,
                                  const std::vector<std::string>& others)
{
    const size_t logs = size_t(o.logs);
    std::vector<Contact> contacts;
    for (size_t k = 0; k < between; ++k) {
        Contact c;
        c.a = size_t(rng.Below(logs));
        do
            c.b = size_t(rng.Below(logs));
        while (c.b == c.a);
        c.minute = int(rng.Below(1440));
        c.band = int(rng.Below(kBands.size()));
        c.mode = DrawMode(o.modes, rng, true);
        contacts.push_back(c);
    }
    for (size_t x = 0; x < logs; ++x) {
        for (int k = 0; k < o.qsosPerLog / 2; ++k) {
            Contact c;
            c.a = x;
            c.b = logs;
            c.otherCall = others[size_t(rng.Below(others.size()))];
            c.minute = int(rng.Below(1440));
            c.band = int(rng.Below(kBands.size()));
            c.mode = DrawMode(o.modes, rng, true);
            contacts.push_back(c);
        }
    }
    std::sort(contacts.begin(), contacts.end(), [](const Contact& l, const Contact& r) { return l.minute < r.minute; });
    return contacts;
}

// Serial numbers as each side sends them, in the order of the contacts.
std::vector<std::array<std::string, 2>> SendSerials(SplitMix64& rng, const std::vector<Contact>& contacts, size_t logs)
{
    std::vector<std::array<std::string, 2>> sentOf(contacts.size());
    std::vector<int> serial(logs, 0);
    for (size_t k = 0; k < contacts.size(); ++k) {
        const std::array<size_t, 2> sides = {contacts[k].a, contacts[k].b};
        for (size_t s = 0; s < 2; ++s)
            sentOf[k][s] = FormatSerial(sides[s] < logs ? ++serial[sides[s]] : 1 + int(rng.Below(900)));
    }
    return sentOf;
}

// The kind of error of a record on a contact of `mode` with `truth`.
BustKind DrawKind(SplitMix64& rng, Mode mode, const std::string& truth)
{
    std::vector<BustKind> kinds = {BustKind::Typo, BustKind::Typo2, BustKind::Exchange, BustKind::NoCounterpart};
    if (mode == Mode::CW)
        kinds.insert(kinds.end(), {BustKind::Morse, BustKind::Morse, BustKind::Morse2, BustKind::Spacing});
    else if (mode == Mode::SSB)
        kinds.insert(kinds.end(), {BustKind::Sound, BustKind::Sound, BustKind::Sound2});
    else if (truth.find_first_of("O0") != std::string::npos)
        kinds.insert(kinds.end(), {BustKind::Shift, BustKind::Shift, BustKind::ZeroO});
    else
        kinds.insert(kinds.end(), {BustKind::Shift, BustKind::Shift});
    return kinds[size_t(rng.Below(kinds.size()))];
}

// A likely and a plain edit in the call, the plain edit two places or more
// from the likely one, so that the two stay two edits.
std::string BustTwice(const std::string& truth, Mode mode, uint64_t pick)
{
    SplitMix64 g(pick);
    std::string busted = truth;
    LikelyOne(busted, mode, g);
    size_t changed = 0;
    while (changed < truth.size() && busted[changed] == truth[changed])
        ++changed;
    for (size_t k = 0; k < busted.size(); ++k) {
        const size_t i = (size_t(g.Below(busted.size())) + k) % busted.size();
        if (i + 1 < changed || i > changed + 1) {
            busted[i] = busted[i] == 'X' ? 'Y' : 'X';
            break;
        }
    }
    return busted;
}

// The records: contacts between two logs, each with its error.
std::vector<PlannedRecord> PlanRecords(SplitMix64& rng, const BustedContestOptions& o, size_t between,
                                       const std::vector<std::string>& calls, const std::vector<int>& clock,
                                       std::vector<Contact>& contacts,
                                       const std::vector<std::array<std::string, 2>>& sentOf)
{
    const size_t logs = size_t(o.logs);
    std::vector<PlannedRecord> planned;
    for (int n = 0; n < o.records && n < int(between); ++n) {
        size_t k = 0;
        do
            k = size_t(rng.Below(contacts.size()));
        while (contacts[k].b >= logs || contacts[k].record >= 0);
        Contact& c = contacts[k];
        c.record = int(planned.size());
        PlannedRecord p;
        p.nilSide = rng.Chance(0.5) ? c.a : c.b;
        const size_t other = p.nilSide == c.a ? c.b : c.a;
        const std::string& truth = calls[p.nilSide];
        const int apart = std::abs(clock[other] - clock[p.nilSide]);
        p.kind = DrawKind(rng, c.mode, truth);
        // On phone the figures heard wrong are five and nine.
        if (p.kind == BustKind::Exchange && c.mode == Mode::SSB &&
            sentOf[k][p.nilSide == c.a ? 0 : 1].find_first_of("59") == std::string::npos)
            p.kind = BustKind::Typo2;
        if (p.kind != BustKind::NoCounterpart && apart > 40)
            p.kind = BustKind::Hour;
        else if (p.kind != BustKind::NoCounterpart && apart > 10)
            p.kind = BustKind::Drift;
        const uint64_t pick = rng.Next();
        switch (p.kind) {
        case BustKind::Exchange:
            p.busted = BustTwice(truth, c.mode, pick);
            p.exchange.assign(1, '*'); // a likely error in the serial, made when the line is logged
            break;
        case BustKind::Drift:
        case BustKind::Hour: {
            SplitMix64 g(pick);
            p.busted = truth;
            LikelyOne(p.busted, c.mode, g);
            break;
        }
        case BustKind::NoCounterpart: break;
        default: BustByKind(p, truth, pick); break;
        }
        planned.push_back(p);
    }
    return planned;
}

// A serial as an operator of the mode copies it wrong: one figure of the
// last two off by one on CW, a five and a nine swapped on phone, a figure
// printed as its letter on RTTY.
void BustSerial(std::string& e, Mode mode, SplitMix64& rng)
{
    size_t i = e.size() - 1 - size_t(rng.Below(2));
    if (mode == Mode::SSB)
        i = e.find_last_of("59");
    if (mode == Mode::CW)
        e[i] = char('0' + (e[i] - '0' + (rng.Chance(0.5) ? 1 : 9)) % 10);
    else if (mode == Mode::SSB)
        e[i] = e[i] == '5' ? '9' : e[i] == '9' ? '5' : char('0' + (e[i] - '0' + 1) % 10);
    else
        e[i] = LetterOf(e[i]) != ' ' ? LetterOf(e[i]) : e[i];
}

// Each log's lines: the contacts its station logged, by its own clock.
std::vector<std::vector<LoggedRow>> LogRows(SplitMix64& rng, const std::vector<Contact>& contacts,
                                            const std::vector<std::array<std::string, 2>>& sentOf,
                                            const std::vector<PlannedRecord>& planned,
                                            const std::vector<std::string>& calls, const std::vector<int>& clock)
{
    const size_t logs = calls.size();
    std::vector<std::vector<LoggedRow>> rows(logs);
    for (size_t k = 0; k < contacts.size(); ++k) {
        const Contact& c = contacts[k];
        const std::array<size_t, 2> sides = {c.a, c.b};
        const std::array<std::string, 2>& sent = sentOf[k];
        for (int s = 0; s < 2; ++s) {
            const size_t me = sides[size_t(s)], you = sides[size_t(1 - s)];
            if (me >= logs)
                continue;
            const PlannedRecord* p = c.record >= 0 ? &planned[size_t(c.record)] : nullptr;
            const bool isRecord = p && p->nilSide == me;
            if (p && !isRecord && p->kind == BustKind::NoCounterpart)
                continue;
            LoggedRow row = LogContact(rng, 0.3, c.minute, clock[me], kBands[size_t(c.band)], c.mode);
            row.record = c.record;
            row.isRecord = isRecord;
            Qso& q = row.qso;
            q.ownCall = calls[me];
            q.sentExchange = sent[size_t(s)];
            q.workedCall = you < logs ? calls[you] : c.otherCall;
            q.receivedExchange = sent[size_t(1 - s)];
            q.code = isRecord ? kNil : kOk;
            if (p && !isRecord) {
                q.workedCall = p->busted;
                q.code = kUnmatched;
                if (!p->exchange.empty())
                    BustSerial(q.receivedExchange, c.mode, rng);
            }
            rows[me].push_back(std::move(row));
        }
    }
    return rows;
}

} // namespace

BustedContest WriteBustedContest(const std::string& folder, const BustedContestOptions& o)
{
    if (o.logs < 2 || o.qsosPerLog < 10 || o.records < 0)
        throw std::invalid_argument("a busted contest needs 2 logs or more and 10 QSOs a log");
    SplitMix64 rng(Mix(o.seed, 0x5157));
    const size_t logs = size_t(o.logs);
    std::set<std::string> taken;
    const std::vector<std::string> calls = DrawCalls(rng, taken, logs);
    const std::vector<std::string> others = DrawCalls(rng, taken, 3000);
    const std::vector<int> clock = DrawClocks(rng, logs);
    const size_t between = logs * size_t(o.qsosPerLog) / 4;
    std::vector<Contact> contacts = DrawContacts(rng, o, between, others);
    const std::vector<std::array<std::string, 2>> sentOf = SendSerials(rng, contacts, logs);
    const std::vector<PlannedRecord> planned = PlanRecords(rng, o, between, calls, clock, contacts, sentOf);
    std::vector<std::vector<LoggedRow>> rows = LogRows(rng, contacts, sentOf, planned, calls, clock);
    // From 1200 of the 3rd on.
    return WriteBustedLogs(folder, calls, rows, planned, {"QUELLNOR-BUSTS", "busted_contest 1.0", 3, 720, -700, 1440 + 700});
}

} // namespace contest
