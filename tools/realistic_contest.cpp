// A contest built as real ones are, with the truth of its NIL records kept.

#include "tools/busted_contest.h"

#include "tools/busted_logs.h"
#include "tools/populations.h"
#include "tools/split_mix64.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace contest {

namespace {

// DrawRuns starts an hour only below minute 2820 and adds at most 59 to it, so contact minutes
// stay under 2880 and minute / 60 is a valid hour, 0 to 47.
constexpr int kContestMinutes = 48 * 60;

// Prefixes by popularity: a few carry most of the calls, as K, W, DL, JA,
// G and I do in a real contest. All begin with Q, the fictional series.
constexpr std::array<std::string_view, 32> kPrefixes = {
    "Q",  "QA", "QB", "QD", "QE", "QF", "QG", "QH", "QI", "QJ", "QK", "QL", "QM", "QN", "QO", "QP",
    "QR", "QS", "QT", "QU", "QV", "QW", "QX", "QY", "QZ", "Q2", "Q3", "Q4", "Q5", "Q6", "Q7", "Q8",
};
// Letters of suffixes, the common ones first.
constexpr std::string_view kSuffixLetters = "AEKRSTLNDMWBCGHIOPJUFVXYZQ";

// An index below n, small ones likelier (about 1/(i+1)).
size_t Zipf(SplitMix64& rng, size_t n, double skew = 1.0)
{
    // The weights are summed first so that the draw can be scaled to them. With n = 3 and skew 1
    // they are 1, 0.5 and 0.33, total 1.83; a scaled draw of 1.2 leaves 0.2 after index 0 and
    // falls below zero at index 1.
    double total = 0;
    for (size_t i = 0; i < n; ++i)
        total += 1.0 / std::pow(double(i + 1), skew);
    double u = rng.Unit() * total;
    for (size_t i = 0; i < n; ++i) {
        u -= 1.0 / std::pow(double(i + 1), skew);
        if (u <= 0)
            return i;
    }
    // Reached when rounding leaves a trace of u after the last weight; n must be at least 1, or
    // this wraps.
    return n - 1;
}

std::string MakeRealisticCall(SplitMix64& rng)
{
    std::string call(kPrefixes[Zipf(rng, kPrefixes.size(), 1.5)]);
    call += char('0' + Zipf(rng, 10, 0.7));
    const double u = rng.Unit();
    const int letters = u < 0.04 ? 1 : u < 0.6 ? 2 : 3;
    for (int i = 0; i < letters; ++i)
        call += kSuffixLetters[Zipf(rng, kSuffixLetters.size(), 0.9)];
    return call;
}

// The zone of a station: each prefix and figure has its zone, the popular
// prefixes sharing a few zones.
int ZoneOf(std::string_view call, int zones)
{
    size_t prefix = 0;
    // A prefix counts only when a figure follows it, so Q does not claim QA1K. Q23K fits both Q
    // and Q2; the later match wins, which leaves 3 as the figure.
    for (size_t i = 0; i < kPrefixes.size(); ++i)
        if (call.substr(0, kPrefixes[i].size()) == kPrefixes[i] && call.size() > kPrefixes[i].size() &&
            call[kPrefixes[i].size()] >= '0' && call[kPrefixes[i].size()] <= '9')
            prefix = i;
    const int figure = call[kPrefixes[prefix].size()] - '0';
    if (prefix == 0) // the biggest prefix spans three zones by its figure
        return 3 + figure % 3;
    if (prefix < 4)
        return 14 + int(prefix) % 2;
    // Figures 5 to 9 move the zone one on from that of 0 to 4: with 40 zones QE0 gives 1 + 28 % 40
    // = 29 and QE6 gives 30. The remainder keeps the result within 1 to zones.
    return 1 + int((prefix * 7 + size_t(figure / 5)) % size_t(zones));
}

constexpr std::array<std::string_view, 20> kStates = {
    "CA", "TX", "FL", "NY", "OH", "PA", "MI", "IL", "VA", "NC",
    "WA", "MA", "ON", "QC", "BC", "CO", "AZ", "GA", "MN", "NJ",
};
constexpr std::array<std::string_view, 7> kPowers = {"100", "KW", "1K", "500", "400", "5", "200"};

std::string Two(int n)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

// A station is known by its index throughout: MakeStations puts those with a log first, so an
// index below logs_ means that a log exists.
struct Station {
    std::string call;
    int zone = 0;
    std::string fixed; // the exchange it sends in every QSO, but a serial
    bool hasLog = false;
    int clock = 0;  // minutes its clock is ahead
    int serial = 0; // serials sent so far
};

struct RealContact {
    size_t a = 0, b = 0; // stations; a always has a log
    int minute = 0;
    // Index into kRealBands, and the column within an hour of open_.
    int band = 0;
    Mode mode = Mode::CW;
    std::array<std::string, 2> sent; // what a and b sent
    // Index into planned_, or -1 while no NIL record is planned for this contact.
    int record = -1;
};

const std::array<Band, 6> kRealBands = {kBand80m, kBand40m, kBand20m, kBand15m, kBand10m, kBand160m};

// An exchange as an operator busts it: one character, as the mode confuses it.
std::string BustExchange(const std::string& exchange, Mode mode, SplitMix64& rng)
{
    std::string e = exchange;
    const size_t i = size_t(rng.Below(e.size()));
    const char c = e[i];
    if (c >= '0' && c <= '9') {
        // By voice five and nine are taken for each other. Other figures move one step up or down,
        // adding 9 standing for minus one: 0 becomes 1 or 9.
        if (mode == Mode::SSB && (c == '5' || c == '9'))
            e[i] = c == '5' ? '9' : '5';
        else
            e[i] = char('0' + (c - '0' + (rng.Chance(0.5) ? 1 : 9)) % 10);
    } else {
        e[i] = c == 'A' ? 'N' : c == 'K' ? 'R' : char('A' + (c - 'A' + 1) % 26);
    }
    return e;
}

// One likely bust of `call` for the mode, else a plain edit.
std::string LikelyBust(const std::string& call, Mode mode, uint64_t pick)
{
    const BustKind kind = mode == Mode::CW ? BustKind::Morse : mode == Mode::SSB ? BustKind::Sound : BustKind::Shift;
    std::string busted = BustCall(call, kind, pick);
    if (busted.empty())
        busted = BustCall(call, BustKind::Typo, pick);
    return busted;
}

} // namespace

std::vector<std::string> RealisticCalls(size_t count, uint64_t seed)
{
    SplitMix64 rng(Mix(seed, 0xCA11));
    std::set<std::string> taken;
    std::vector<std::string> calls;
    // Repeats are drawn again, so count must stay within the distinct calls possible: 32 prefixes
    // * 10 figures * 18278 suffixes. Common prefixes tend to come early in the result, which
    // MakeStations undoes.
    while (calls.size() < count) {
        std::string call = MakeRealisticCall(rng);
        if (taken.insert(call).second)
            calls.push_back(call);
    }
    return calls;
}

namespace {

// The steps of a realistic contest, in the order they draw from one
// generator.
class RealisticContest {
public:
    explicit RealisticContest(const GeneratorOptions& o)
        : o_(o), rng_(Mix(o.seed, 0x7EA1)), logs_(size_t(o.logs)), zones_(o.exchange == ExchangeKind::ItuZone ? 75 : 40)
    {
    }

    // Call once per object, as the steps append to members. Runs need the stations' zones and
    // open_, exchanges need the contacts in time order, records need the exchanges sent, and the
    // rows need the planned records. The steps share rng_, so an added or moved draw changes what
    // follows for the same seed.
    BustedContest Write(const std::string& folder)
    {
        MakeStations();
        OpenZones();
        DrawRuns();
        SendExchanges();
        PlanRecords();
        std::vector<std::vector<LoggedRow>> rows = LogRows();
        std::vector<std::string> calls;
        for (size_t i = 0; i < logs_; ++i)
            calls.push_back(stations_[i].call);
        // From 0000 of the 3rd on.
        return WriteBustedLogs(folder, calls, rows, planned_,
                               {o_.contest, "busted_contest 2.0", 2, 1440, -1400, kContestMinutes + 1400});
    }

private:
    // The logs come from stations of every size: the calls are shuffled
    // so that the logs are not the commonest prefixes only.
    void MakeStations()
    {
        const std::vector<std::string> calls = RealisticCalls(logs_ + size_t(o_.others), o_.seed);
        stations_.resize(calls.size());
        std::vector<size_t> order(calls.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        for (size_t i = order.size(); i > 1; --i)
            std::swap(order[i - 1], order[size_t(rng_.Below(i))]);
        for (size_t i = 0; i < calls.size(); ++i)
            stations_[i].call = calls[order[i]];
        for (size_t i = 0; i < stations_.size(); ++i) {
            Station& s = stations_[i];
            s.hasLog = i < logs_;
            s.zone = ZoneOf(s.call, zones_);
            // Serial contests leave fixed empty, as SendExchanges numbers their QSOs. For
            // StateOrPower, zones 3 to 5 send a state or province and the rest a power.
            if (o_.exchange == ExchangeKind::CqZone || o_.exchange == ExchangeKind::ItuZone)
                s.fixed = Two(s.zone);
            else if (o_.exchange == ExchangeKind::StateOrPower)
                s.fixed = s.zone >= 3 && s.zone <= 5 ? std::string(kStates[Zipf(rng_, kStates.size())])
                                                     : std::string(kPowers[Zipf(rng_, kPowers.size(), 1.5)]);
            if (s.hasLog)
                s.clock = DrawClock();
        }
    }

    // Gives the clock error in minutes: 0 for 84% of logs, 1 to 3 for 10%, 11 to 25 for 4% and a
    // full hour for 2%, ahead or behind. Two small errors differ by at most 6, within the 10 that
    // PlanRecord tolerates.
    int DrawClock()
    {
        const double u = rng_.Unit();
        const int sign = rng_.Chance(0.5) ? 1 : -1;
        if (u < 0.84)
            return 0;
        if (u < 0.94)
            return sign * rng_.Between(1, 3);
        if (u < 0.98)
            return sign * rng_.Between(11, 25);
        return sign * 60;
    }

    // Each band's open zones change by the hour: stations of those zones
    // are the likelier partners then.
    void OpenZones()
    {
        open_.resize(size_t(48) * kRealBands.size());
        for (auto& z : open_)
            for (int& x : z)
                x = int(1 + rng_.Below(size_t(zones_)));
    }

    bool Favoured(size_t station, int band, int minute) const
    {
        // Hour first, then band: minute 130 on band 2 reads entry 2 * 6 + 2 = 14.
        const auto& z = open_[size_t(minute / 60) * kRealBands.size() + size_t(band)];
        const int zone = stations_[station].zone;
        // Zones 3 to 5, 14 and 15, where ZoneOf puts the first four prefixes of the list, count as
        // open on every band at any hour.
        return zone == z[0] || zone == z[1] || zone == z[2] || (zone >= 3 && zone <= 5) || zone == 14 || zone == 15;
    }

    size_t Partner(size_t me, int band, int minute, bool withLog)
    {
        // Draws until a candidate fits; the 30% chance for an unfavoured one keeps the loop from
        // hanging when no station's zone is open. It needs a second log if withLog is set, since
        // me is refused, and at least one station without a log if not.
        for (;;) {
            const size_t p = withLog ? size_t(rng_.Below(logs_)) : logs_ + size_t(rng_.Below(size_t(o_.others)));
            if (p != me && (Favoured(p, band, minute) || rng_.Chance(0.3)))
                return p;
        }
    }

    // Each log's runs: a band for a while at a rate, with breaks; a big
    // station runs most of the 48 hours, a small one a few hours.
    void DrawRuns()
    {
        std::set<std::tuple<size_t, size_t, int, int>> worked; // a pair once a band and mode
        for (size_t me = 0; me < logs_; ++me) {
            const double size = rng_.Unit();
            const int hours = size < 0.3 ? rng_.Between(2, 8) : size < 0.8 ? rng_.Between(8, 24) : rng_.Between(24, 40);
            const int busyRate = size < 0.3 ? rng_.Between(30, 70) : rng_.Between(60, 150);
            int minute = int(rng_.Below(600));
            int band = int(rng_.Below(kRealBands.size()));
            Mode mode = DrawMode(o_.modes, rng_, false);
            for (int h = 0; h < hours && minute < kContestMinutes - 60; ++h) {
                if (rng_.Chance(0.4))
                    band = int(rng_.Below(kRealBands.size()));
                if (rng_.Chance(0.2))
                    mode = DrawMode(o_.modes, rng_, false);
                const int rate = std::max(10, busyRate - int(rng_.Below(size_t(busyRate / 2))));
                for (int q = 0; q < rate; ++q) {
                    RealContact c;
                    c.a = me;
                    c.minute = minute + int(rng_.Below(60));
                    c.band = band;
                    c.mode = mode;
                    bool placed = false;
                    // The key takes min and max so that a pair is the same whichever side ran.
                    // After eight partners already worked the QSO is dropped, so rate is a ceiling
                    // and not a promise.
                    for (int attempt = 0; attempt < 8 && !placed; ++attempt) {
                        c.b = Partner(me, band, c.minute, rng_.Chance(0.07));
                        placed = worked.insert({std::min(c.a, c.b), std::max(c.a, c.b), band, int(mode)}).second;
                    }
                    if (placed)
                        contacts_.push_back(c);
                }
                minute += 60 + (rng_.Chance(0.3) ? int(rng_.Below(240)) : 0);
            }
        }
        // SendExchanges counts serials in this order; without the sort a later QSO could carry a
        // lower number.
        std::sort(contacts_.begin(), contacts_.end(),
                  [](const RealContact& l, const RealContact& r) { return l.minute < r.minute; });
    }

    void SendExchanges()
    {
        for (RealContact& c : contacts_) {
            const std::array<size_t, 2> sides = {c.a, c.b};
            for (size_t s = 0; s < 2; ++s) {
                Station& st = stations_[sides[s]];
                // A station with a log counts its own QSOs, whichever side it is on. For one
                // without, the number is made up to grow roughly with time: at minute 600 it is
                // 201 to 400.
                if (o_.exchange == ExchangeKind::Serial)
                    c.sent[s] = FormatSerial(st.hasLog ? ++st.serial : 1 + c.minute / 3 + int(rng_.Below(200)));
                else
                    c.sent[s] = st.fixed;
            }
        }
    }

    BustKind DrawKind(Mode mode, const std::string& truth)
    {
        // Repeats are weights: in CW 5 entries join these 7, so Morse is drawn 3 times in 12.
        std::vector<BustKind> kinds = {BustKind::Typo,         BustKind::Typo,         BustKind::Typo2,
                                       BustKind::CallExchange, BustKind::CallExchange, BustKind::NoCounterpart,
                                       BustKind::NoCounterpart};
        if (mode == Mode::CW)
            kinds.insert(kinds.end(),
                         {BustKind::Morse, BustKind::Morse, BustKind::Morse, BustKind::Morse2, BustKind::Spacing});
        else if (mode == Mode::SSB)
            kinds.insert(kinds.end(), {BustKind::Sound, BustKind::Sound, BustKind::Sound, BustKind::Sound2});
        else if (truth.find_first_of("O0") != std::string::npos)
            kinds.insert(kinds.end(), {BustKind::Shift, BustKind::Shift, BustKind::ZeroO});
        else
            kinds.insert(kinds.end(), {BustKind::Shift, BustKind::Shift, BustKind::Shift});
        return kinds[size_t(rng_.Below(kinds.size()))];
    }

    // The records, among the contacts between two logs.
    void PlanRecords()
    {
        std::vector<size_t> between;
        for (size_t k = 0; k < contacts_.size(); ++k)
            if (contacts_[k].b < logs_)
                between.push_back(k);
        // At most half the candidates become records, 4 of 9 for example, so o_.records may not be
        // reached; in return the redraw below finds a free contact quickly.
        for (int n = 0; n < o_.records && size_t(n) < between.size() / 2; ++n) {
            size_t k = 0;
            do
                k = between[size_t(rng_.Below(between.size()))];
            while (contacts_[k].record >= 0);
            RealContact& c = contacts_[k];
            c.record = int(planned_.size());
            planned_.push_back(PlanRecord(c));
        }
    }

    // Decides which station is the NIL side, whose call is truth, and what the other one logged in
    // its place.
    PlannedRecord PlanRecord(const RealContact& c)
    {
        PlannedRecord p;
        p.nilSide = rng_.Chance(0.5) ? c.a : c.b;
        const size_t other = p.nilSide == c.a ? c.b : c.a;
        const std::string& truth = stations_[p.nilSide].call;
        const int apart = std::abs(stations_[other].clock - stations_[p.nilSide].clock);
        p.kind = DrawKind(c.mode, truth);
        const uint64_t pick = rng_.Next();
        // Clocks more than 10 minutes apart replace the kind drawn above: in 40% of cases by
        // Clock, else 15 apart gives Drift and 60 gives Hour. NoCounterpart stays as drawn.
        if (p.kind != BustKind::NoCounterpart && apart > 10) {
            // Clocks far apart: the call logged right (the cross-check's
            // window missed it) or busted as the mode busts it.
            p.kind = rng_.Chance(0.4) ? BustKind::Clock : apart > 40 ? BustKind::Hour : BustKind::Drift;
            if (p.kind != BustKind::Clock)
                p.busted = LikelyBust(truth, c.mode, pick);
            else
                p.busted = truth;
        } else if (p.kind == BustKind::CallExchange) {
            // A generator of its own, seeded by pick, so that busting the exchange takes no draws
            // from rng_.
            SplitMix64 g(pick);
            p.busted = rng_.Chance(0.6) ? LikelyBust(truth, c.mode, pick) : BustCall(truth, BustKind::Typo, pick);
            // The exchange to bust is the one nilSide sent, as that is what the other station
            // copied.
            p.exchange = BustExchange(c.sent[p.nilSide == c.a ? 0 : 1], c.mode, g);
        } else if (p.kind != BustKind::NoCounterpart) {
            BustByKind(p, truth, pick);
        }
        return p;
    }

    // Each log's lines: the contacts its station logged, by its own clock.
    std::vector<std::vector<LoggedRow>> LogRows()
    {
        std::unordered_set<std::string> logCalls;
        for (size_t i = 0; i < logs_; ++i)
            logCalls.insert(stations_[i].call);
        // The callback builds one line as station me wrote it; s is its side of the contact, so
        // c.sent[1 - s] is what it received. It draws from rng_, so the order of the calls affects
        // the result.
        return LogBothSides(contacts_, logs_, planned_,
                            [&](size_t k, int s, size_t me, size_t you, const PlannedRecord* p, bool isRecord) {
                                const RealContact& c = contacts_[k];
                                LoggedRow row = LogContact(rng_, 0.25, c.minute, stations_[me].clock,
                                                           kRealBands[size_t(c.band)], c.mode);
                                Qso& q = row.qso;
                                q.ownCall = stations_[me].call;
                                q.sentExchange = c.sent[size_t(s)];
                                q.workedCall = stations_[you].call;
                                q.receivedExchange = c.sent[size_t(1 - s)];
                                q.code = you < logs_ ? kOk : kUnmatched;
                                if (isRecord)
                                    q.code = kNil;
                                if (p && !isRecord) {
                                    q.workedCall = p->busted;
                                    // A bust may hit the call of another log, and for Clock it is
                                    // the true call; either way a log exists for that call, so the
                                    // line is NIL and not unmatched.
                                    q.code = logCalls.count(p->busted) ? kNil : kUnmatched;
                                    if (!p->exchange.empty())
                                        q.receivedExchange = p->exchange;
                                }
                                return row;
                            });
    }

    // Held by reference: the options must outlive this object, as they do in WriteRealContest.
    const GeneratorOptions& o_;
    SplitMix64 rng_;
    const size_t logs_;
    const int zones_;
    std::vector<Station> stations_;
    std::vector<std::array<int, 3>> open_;
    std::vector<RealContact> contacts_;
    std::vector<PlannedRecord> planned_;
};

} // namespace

BustedContest WriteRealContest(const std::string& folder, const GeneratorOptions& o)
{
    return RealisticContest(o).Write(folder);
}

} // namespace contest
