#include "tools/busted_contest.h"

#include "tools/busted_logs.h"
#include "tools/populations.h"
#include "tools/split_mix64.h"

#include <algorithm>
#include <array>
#include <set>
#include <stdexcept>

namespace contest {

namespace {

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
std::vector<Contact> DrawContacts(SplitMix64& rng, const GeneratorOptions& o, size_t between,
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
    LikelyEdit(busted, mode, g);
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
std::vector<PlannedRecord> PlanRecords(SplitMix64& rng, const GeneratorOptions& o, size_t between,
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
            LikelyEdit(p.busted, c.mode, g);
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
    return LogBothSides(contacts, logs, planned,
                        [&](size_t k, int s, size_t me, size_t you, const PlannedRecord* p, bool isRecord) {
                            const Contact& c = contacts[k];
                            const std::array<std::string, 2>& sent = sentOf[k];
                            LoggedRow row =
                                LogContact(rng, 0.3, c.minute, clock[me], kBands[size_t(c.band)], c.mode);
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
                            return row;
                        });
}

} // namespace

BustedContest WriteDrawnContest(const std::string& folder, const GeneratorOptions& o)
{
    SplitMix64 rng(Mix(o.seed, 0x5157));
    const size_t logs = size_t(o.logs);
    std::set<std::string> taken;
    const std::vector<std::string> calls = DrawCalls(rng, taken, logs);
    const std::vector<std::string> others = DrawCalls(rng, taken, size_t(o.others));
    const std::vector<int> clock = DrawClocks(rng, logs);
    const size_t between = logs * size_t(o.qsosPerLog) / 4;
    std::vector<Contact> contacts = DrawContacts(rng, o, between, others);
    const std::vector<std::array<std::string, 2>> sentOf = SendSerials(rng, contacts, logs);
    const std::vector<PlannedRecord> planned = PlanRecords(rng, o, between, calls, clock, contacts, sentOf);
    std::vector<std::vector<LoggedRow>> rows = LogRows(rng, contacts, sentOf, planned, calls, clock);
    // From 1200 of the 3rd on.
    return WriteBustedLogs(folder, calls, rows, planned, {o.contest, "busted_contest 1.0", 3, 720, -700, 1440 + 700});
}

} // namespace contest
