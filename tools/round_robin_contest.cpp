/*
 * Writes synthetic contests from seeded options: a round robin in which a chosen share of contacts
 * is busted, or one big log with a single line to find. For the round robin, stations are named,
 * busts chosen and header lengths measured before any log is written, because a NIL record quotes
 * line numbers from its partner's log too. The two logs of a contact are written apart and agree
 * because both derive it from the same round, lower station and seed. Results gathered on the way
 * are put in walk order last. The record step pairs a big log with a six-QSO log that ends in the
 * NIL.
 */
#include "tools/contest_generator.h"

#include "platform/file_system.h"
#include "tools/populations.h"
#include "tools/split_mix64.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <set>
#include <stdexcept>
#include <tuple>
#include <unordered_map>

namespace contest {

namespace {

constexpr std::string_view kSuffixLetters = "ABCDEFGHIJKLMNOPQRSTUVW"; // 23; X, Y, Z are for busts
constexpr size_t kLetters = kSuffixLetters.size();

// Counts in base 23: 24 gives BB, 528 gives WW, 529 gives AAA. The first of three letters wraps,
// so suffixes are distinct only for n below 529 + 12167 = 12696.
std::string Suffix(size_t n)
{
    // Two letters while they last, then three.
    if (n < kLetters * kLetters)
        return {kSuffixLetters[n / kLetters], kSuffixLetters[n % kLetters]};
    n -= kLetters * kLetters;
    return {kSuffixLetters[(n / (kLetters * kLetters)) % kLetters], kSuffixLetters[(n / kLetters) % kLetters],
            kSuffixLetters[n % kLetters]};
}

// The order matters: PlaceOnBand walks through the list block by block.
std::vector<Band> BandPlan(Bands bands)
{
    switch (bands) {
    case Bands::Low:
        return {kBand80m, kBand40m};
    case Bands::High:
        return {kBand20m, kBand15m};
    case Bands::Vhf:
        return {kBand2m, kBand70cm};
    case Bands::Mixed:
        return {kBand80m, kBand40m, kBand20m, kBand15m, kBand2m, kBand70cm};
    }
    return {kBand80m, kBand40m};
}

std::string Serial(uint64_t n) { return FormatSerial(int(n)); }

const char* const kFirstNames[] = {"Ada", "Bruno", "Cora", "Dario", "Elin", "Feliks", "Greta", "Hugo",
                                   "Irena", "Jonas", "Kira", "Lukas", "Mira", "Nils", "Olga", "Piotr"};
const char* const kLastNames[] = {"Arndt", "Brekke", "Czerny", "Dahl", "Eklund", "Falk", "Gorski", "Holm",
                                  "Iversen", "Jelen", "Kowal", "Lind", "Moravec", "Novak", "Orlov", "Pasek"};

StationHeader SyntheticHeader(const std::string& call, size_t index, int qsos, uint64_t seed)
{
    StationHeader h;
    h.call = call;
    h.location = "DX";
    h.categoryStation = call.find('/') != std::string::npos ? "PORTABLE" : "FIXED";
    h.claimedScore = long(qsos) * 3;
    h.operators = call.substr(0, call.find('/'));
    // Different bits of one hash choose the name, house number and postal code, so the same seed
    // and index give the same person. The 16 in the remainders is the length of both name lists
    // and must follow them.
    const uint64_t pick = Mix(seed, index, 1);
    h.name = std::string(kFirstNames[pick % 16]) + " " + kLastNames[(pick >> 8) % 16];
    h.address = {std::to_string(1 + (pick >> 16) % 200) + " Synthetic Road"};
    h.city = "Testville";
    h.postalCode = "Q-" + std::to_string(10000 + (pick >> 24) % 90000);
    h.country = "Quellnor Island";
    h.email = FileNameOfCall(call) + "@example.invalid";
    h.createdBy = "generate_contest 1.0";
    h.soapbox = {"Synthetic log for tests and benchmarks"};
    return h;
}

// Where a contest's QSO `q` of `count` falls: spread evenly over the
// contest's 24 hours, from 1200 of the first day.
void PlaceInTime(uint64_t q, uint64_t count, int firstDay, Qso& qso)
{
    // 720 is noon in minutes. QSO 50 of 100 gets 720 + 720 = 1440, midnight after the first day;
    // the last stays below 2160. The max keeps a count of 0 from dividing by zero.
    qso.PlaceAt(firstDay, int(720 + q * 1440 / std::max<uint64_t>(count, 1)));
}

// A block holds one band, mode and frequency. With two bands, blocks 0 and 1 are CW on each in
// turn, 2 and 3 are SSB, and block 4 is CW on the first again. The spot is folded into the mode's
// segment, both ends included.
void PlaceOnBand(const std::vector<Band>& plan, uint64_t block, uint64_t spot, Qso& qso)
{
    const Band& band = plan[block % plan.size()];
    qso.mode = (block / plan.size()) % 2 == 0 ? Mode::CW : Mode::SSB;
    const int low = qso.mode == Mode::CW ? band.cwLow : band.ssbLow;
    const int high = qso.mode == Mode::CW ? band.cwHigh : band.ssbHigh;
    qso.khz = low + int(spot % uint64_t(high - low + 1));
    qso.sentRst = qso.receivedRst = ReportOf(qso.mode);
}

struct Bust {
    // The station whose call was busted and whose own, correct line becomes the NIL; its partner
    // logs bustedCall.
    int nilSide;
    std::string bustedCall;
};

// Round robin by the circle method over an even number of places; the
// extra place of an odd field is a station that sent no log.
struct RoundRobin {
    // Five logs give 6 places and 5 rounds; place 5 then stands for the station without a log.
    explicit RoundRobin(size_t logs)
        : places(logs % 2 == 0 ? logs : logs + 1), rounds(std::max<uint64_t>(places - 1, 1))
    {
    }

    // The station x works in round r.
    uint64_t Partner(uint64_t x, uint64_t r) const
    {
        if (places == 2)
            return 1 - x;
        // After places - 1 rounds everyone has met everyone, and the pairings start over.
        const uint64_t R = r % rounds;
        if (x == places - 1)
            return R;
        if (x == R)
            return places - 1;
        // Partners add up to 2 * R modulo rounds, which makes the relation mutual. With 6 places
        // in round 1, 0 works 2, 3 works 4, and the two cases above pair 1 with 5. Adding 2 *
        // rounds keeps the unsigned subtraction from wrapping.
        return (2 * R + 2 * rounds - x) % rounds;
    }

    // Declared before rounds, which is initialized from it.
    uint64_t places;
    uint64_t rounds;
};

// The stations that sent logs: their calls and file names.
struct Stations {
    std::vector<std::string> calls;
    std::vector<std::string> fileNames;
};

Stations NameStations(const GeneratorOptions& o)
{
    const size_t logs = size_t(o.logs);
    Stations s{std::vector<std::string>(logs), std::vector<std::string>(logs)};
    for (size_t i = 0; i < logs; ++i) {
        s.calls[i] = StationCall(i);
        // A generator for each station, so that its /P does not depend on how many stations there
        // are.
        if (o.portableShare > 0 && SplitMix64(Mix(o.seed, i, 99)).Unit() < o.portableShare)
            s.calls[i] += "/P";
        std::string name = FileNameOfCall(s.calls[i]);
        name += (o.fileNames == FileNames::Mixed && i % 3 == 2) ? ".log" : ".cbr";
        // Independent of the .log rule: station 20 meets both and gets a capital .LOG name.
        if (o.fileNames == FileNames::Mixed && i % 7 == 6)
            for (char& c : name)
                c = platform::UpperAscii(c);
        s.fileNames[i] = name;
    }
    return s;
}

// The busted contacts by round * places + the lower station, and for each
// missed list the busting stations as (station, round, entry).
struct BustPlan {
    std::unordered_map<uint64_t, Bust> busts;
    std::map<std::string, std::vector<std::tuple<size_t, uint64_t, std::string>>> missed;
};

// Chooses exactly `wanted` of the contacts between two stations that sent
// logs (selection sampling, in round order).
BustPlan ChooseBusts(const GeneratorOptions& o, const RoundRobin& robin, const std::vector<std::string>& calls)
{
    const size_t logs = calls.size();
    const uint64_t qsos = uint64_t(o.qsosPerLog);
    const uint64_t pairsPerRound = logs / 2;
    const uint64_t eligible = pairsPerRound * qsos;
    // The share is of log lines, not of contacts, since a busted contact yields one NIL record:
    // 0.01 of 100 logs with 500 QSOs is 500 records out of 25000 eligible contacts.
    const uint64_t wanted =
        std::min<uint64_t>(eligible, uint64_t(std::llround(o.nilShare * double(logs) * double(qsos))));
    BustPlan plan;
    std::set<std::pair<int, std::string>> usedBusts; // (busting station, busted call)
    SplitMix64 rng(Mix(o.seed, 1));
    uint64_t seen = 0;
    uint64_t chosen = 0;
    for (uint64_t r = 0; r < qsos && chosen < wanted; ++r) {
        for (uint64_t x = 0; x < logs && chosen < wanted; ++x) {
            // A contact is visited from its lower station, once; those with the station that sent
            // no log are not eligible and must not count in seen.
            const uint64_t p = robin.Partner(x, r);
            if (p < x || p >= logs)
                continue;
            // Takes a contact with the chance still wanted / still to come: with 3 left and 2
            // needed, 2 in 3. Once both numbers are equal the rest are taken. A contact for which
            // no unused bust is found does not raise chosen, so the chance for later ones goes up.
            const bool take = double(eligible - seen) * rng.Unit() < double(wanted - chosen);
            ++seen;
            if (!take)
                continue;
            // Either side may be the one that busted; a station writes
            // each busted form of a call once, so that every entry of a
            // missed list stands for one QSO.
            const uint64_t h = Mix(o.seed, r, x, p);
            bool placed = false;
            for (int side = 0; side < 2 && !placed; ++side) {
                // The low bit of h picks the side tried first, and the second pass flips it. The
                // other bits pick the first variant, from which the search goes round the list.
                const int nilSide = int(((h & 1) ^ uint64_t(side)) ? x : p);
                const int bustSide = int(nilSide == int(x) ? p : x);
                const std::vector<std::string> variants = BustedCalls(calls[size_t(nilSide)]);
                const size_t start = size_t((h >> 1) % variants.size());
                for (size_t v = 0; v < variants.size() && !placed; ++v) {
                    const std::string& busted = variants[(start + v) % variants.size()];
                    if (usedBusts.insert({bustSide, busted}).second) {
                        plan.busts.emplace(r * robin.places + x, Bust{nilSide, busted});
                        plan.missed[MissedListName(busted)].emplace_back(size_t(bustSide), r,
                                                                         MissedEntryOfCall(calls[size_t(bustSide)]));
                        ++chosen;
                        placed = true;
                    }
                }
            }
        }
    }
    return plan;
}

// Writes the log of station x: its QSO r with its partner of round r, the
// busted ones annotated; adds its NIL records to `result`.
void WriteStationLog(const std::string& folder, const GeneratorOptions& o, const RoundRobin& robin,
                     const Stations& stations, const BustPlan& plan, const std::vector<LogFile>& shells,
                     const std::vector<size_t>& headerLines, size_t x, GeneratedContest& result)
{
    const size_t logs = stations.calls.size();
    const uint64_t qsos = uint64_t(o.qsosPerLog);
    const std::vector<Band> bandPlan = BandPlan(o.bands);
    const uint64_t blockLen = std::max<uint64_t>(1, qsos / 24);
    // A copy, as the shell holds the header alone and stays unchanged.
    LogFile log = shells[x];
    log.qsos.resize(size_t(qsos));
    for (uint64_t r = 0; r < qsos; ++r) {
        Qso& q = log.qsos[size_t(r)];
        const uint64_t p = robin.Partner(x, r);
        // Both logs of the contact compute the same lower station, hence the same spot and
        // frequency. Hashing x instead would put the two sides on different frequencies.
        const uint64_t runner = std::min<uint64_t>(x, p);
        PlaceInTime(r, qsos, o.firstDay, q);
        PlaceOnBand(bandPlan, r / blockLen, Mix(o.seed, r / blockLen, runner, 3), q);
        q.ownCall = stations.calls[x];
        // Every station has one QSO a round, so r + 1 is the right serial for both sides, and the
        // received one below can use it too.
        q.sentExchange = Serial(r + 1);
        if (p >= logs) {
            q.workedCall = NonLogCall(size_t(Mix(o.seed, r, x, 7) % 5000));
            q.receivedExchange = Serial(1 + Mix(o.seed, r, x, 8) % 900);
            continue;
        }
        q.workedCall = stations.calls[size_t(p)];
        q.receivedExchange = Serial(r + 1);
        const auto bust = plan.busts.find(r * robin.places + runner);
        if (bust == plan.busts.end())
            continue;
        if (bust->second.nilSide == int(x)) {
            q.code = kNil;
            NilCase nil;
            nil.recordLog = stations.fileNames[x];
            nil.recordLine = headerLines[x] + size_t(r) + 1;
            nil.record = FormatQso(q, log.year, log.month, log.style);
            nil.correspondentLog = stations.fileNames[size_t(p)];
            nil.matchLine = headerLines[size_t(p)] + size_t(r) + 1;
            nil.correspondentCall = stations.calls[size_t(p)];
            nil.bustedCall = bust->second.bustedCall;
            nil.missedList = MissedListName(nil.bustedCall);
            result.nils.push_back(std::move(nil));
        } else {
            // The busting side: its line names a call that no station has, while frequency, time
            // and exchange still agree with the partner's.
            q.workedCall = bust->second.bustedCall;
            q.code = kUnmatched;
        }
    }
    WriteLog(folder, log);
    result.qsoLines += log.qsos.size();
    // The 1 is for the closing line.
    result.totalLines += headerLines[x] + log.qsos.size() + 1;
}

// The logs in walk order in `result`, the missed lists written with their
// busting stations in the order the walk meets their lines, the records in
// walk order.
void WriteInWalkOrder(const std::string& folder, const Stations& stations, BustPlan& plan, GeneratedContest& result)
{
    const size_t logs = stations.calls.size();
    const std::vector<std::string>& fileNames = stations.fileNames;
    std::vector<size_t> order(logs);
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return WalkBefore(fileNames[a], fileNames[b]); });
    // The inverse of order: if order is 2, 0, 1, then rank[2] is 0, rank[0] is 1 and rank[1] is 2.
    std::vector<size_t> rank(logs);
    for (size_t i = 0; i < logs; ++i) {
        rank[order[i]] = i;
        result.logFiles.push_back(fileNames[order[i]]);
        result.calls.push_back(stations.calls[order[i]]);
    }
    std::vector<std::pair<std::string, std::vector<std::string>>> lists;
    for (auto& [name, entries] : plan.missed) {
        std::sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) {
            return rank[std::get<0>(a)] != rank[std::get<0>(b)] ? rank[std::get<0>(a)] < rank[std::get<0>(b)]
                                                                : std::get<1>(a) < std::get<1>(b);
        });
        std::vector<std::string> lines;
        for (const auto& e : entries)
            lines.push_back(std::get<2>(e));
        lists.emplace_back(name, std::move(lines));
        result.missedLists.push_back(name);
    }
    WriteMissedLists(folder, lists);

    // The NIL cases hold file names and not station numbers, so ranks are looked up by name, which
    // must be unique.
    std::unordered_map<std::string, size_t> rankOf;
    for (size_t i = 0; i < logs; ++i)
        rankOf[fileNames[i]] = rank[i];
    std::stable_sort(result.nils.begin(), result.nils.end(), [&](const NilCase& a, const NilCase& b) {
        const size_t ra = rankOf[a.recordLog];
        const size_t rb = rankOf[b.recordLog];
        return ra != rb ? ra < rb : a.recordLine < b.recordLine;
    });
}

} // namespace

// Index 0 is Q1AA, 8 is Q9AA and 9 is Q1AB. The figure 0 is left to NonLogCall, so the two kinds
// of call cannot clash.
std::string StationCall(size_t index)
{
    return "Q" + std::to_string(1 + index % 9) + Suffix(index / 9);
}

std::string NonLogCall(size_t index)
{
    return "Q0" + Suffix(index);
}

// Lists the busted forms of a call: X, Y or Z in place of a letter from the third character on, or
// added at the end. Q1AA gives 9, from Q1XA to Q1AAZ; a tail such as /P is kept. As StationCall
// and NonLogCall use none of these letters, a form cannot equal another generated call.
std::vector<std::string> BustedCalls(std::string_view call)
{
    const size_t slash = call.find('/');
    const std::string base(call.substr(0, slash));
    const std::string tail(slash == std::string_view::npos ? std::string_view() : call.substr(slash));
    std::vector<std::string> out;
    for (size_t i = 2; i < base.size(); ++i) {
        for (char c : {'X', 'Y', 'Z'}) {
            std::string b = base;
            b[i] = c;
            out.push_back(b + tail);
        }
    }
    for (char c : {'X', 'Y', 'Z'})
        out.push_back(base + c + tail);
    return out;
}

GeneratedContest WriteRoundRobinContest(const std::string& folder, const GeneratorOptions& o)
{
    const size_t logs = size_t(o.logs);
    const RoundRobin robin(logs);
    const Stations stations = NameStations(o);
    // Not const, as WriteInWalkOrder sorts its missed entries in place.
    BustPlan plan = ChooseBusts(o, robin, stations.calls);

    std::vector<size_t> headerLines(logs);
    std::vector<LogFile> shells(logs);
    for (size_t i = 0; i < logs; ++i) {
        LogFile& log = shells[i];
        log.fileName = stations.fileNames[i];
        log.contest = o.contest;
        log.year = o.year;
        log.month = o.month;
        log.station = SyntheticHeader(stations.calls[i], i, o.qsosPerLog, o.seed);
        log.style = o.style;
        headerLines[i] = HeaderLines(log).size();
    }

    MakeFolders(folder);
    MakeFolders(folder + "/missed");
    GeneratedContest result;
    for (size_t x = 0; x < logs; ++x)
        WriteStationLog(folder, o, robin, stations, plan, shells, headerLines, x, result);
    WriteInWalkOrder(folder, stations, plan, result);
    return result;
}

BigLog WriteBigLog(const std::string& path, const BigLogOptions& o)
{
    // The smallest log is the opening line, one QSO and the closing line. A full header that would
    // leave no room for a QSO is cut below, so count is at least 1.
    if (o.lines < 3)
        throw std::invalid_argument("a log needs at least 3 lines");
    LogFile log;
    log.fileName = path;
    log.contest = o.contest;
    log.year = o.year;
    log.month = o.month;
    log.station = SyntheticHeader(o.call, 1, 0, o.seed);
    log.style = o.style;
    std::vector<std::string> lines = HeaderLines(log);
    if (lines.size() + 2 > o.lines)
        lines.resize(1); // START-OF-LOG: alone
    const size_t header = lines.size();
    const uint64_t count = o.lines - header - 1;
    const double at = std::clamp(o.matchAt, 0.0, 1.0);
    // 0 is the first QSO and 1 the last: with 101 QSOs, 0.5 gives index 50.
    const uint64_t matchIndex = uint64_t(std::llround(at * double(count - 1)));
    const std::vector<Band> plan = BandPlan(o.bands);
    const uint64_t blockLen = std::max<uint64_t>(1, count / 24);

    BigLog result;
    lines.reserve(o.lines);
    Qso q;
    q.ownCall = o.call;
    for (uint64_t i = 0; i < count; ++i) {
        PlaceInTime(i, count, o.firstDay, q);
        PlaceOnBand(plan, i / blockLen, Mix(o.seed, i / blockLen, 11), q);
        q.sentExchange = Serial(i + 1);
        q.receivedExchange = Serial(1 + Mix(o.seed, i, 12) % 900);
        if (i == matchIndex) {
            q.workedCall = o.matchCall;
            q.code = kUnmatched;
        } else {
            q.workedCall = NonLogCall(size_t(Mix(o.seed, i, 13) % 20000));
            q.code = kOk;
        }
        lines.push_back(FormatQso(q, o.year, o.month, o.style));
        if (i == matchIndex) {
            // Taken after the push, so the size is the line number counted from 1.
            result.matchLine = lines.size();
            result.matchText = lines.back();
            result.day = q.day;
            result.minute = q.minute;
        }
    }
    lines.push_back("END-OF-LOG:");
    WriteCrLfFile(path, lines);
    return result;
}

RecordStep WriteRecordStepFolder(const std::string& folder, const BigLogOptions& correspondent)
{
    MakeFolders(folder);
    MakeFolders(folder + "/missed");
    RecordStep step;
    step.correspondentLog = FileNameOfCall(correspondent.call) + ".cbr";
    step.missedList = MissedListName(correspondent.matchCall);
    // Written first, because the short log takes its day and times from the matching line.
    const BigLog big = WriteBigLog(folder + "/" + step.correspondentLog, correspondent);
    step.matchLine = big.matchLine;

    LogFile log;
    log.fileName = "q1aa.cbr";
    log.contest = correspondent.contest;
    log.year = correspondent.year;
    log.month = correspondent.month;
    log.station = SyntheticHeader("Q1AA", 0, 6, correspondent.seed);
    log.style = correspondent.style;
    const std::vector<Band> plan = BandPlan(correspondent.bands);
    for (int i = 0; i < 6; ++i) {
        Qso q;
        q.day = big.day;
        // Three minutes apart, the last at the minute of the match and the first 15 earlier. Near
        // midnight they are held at 0 and not moved to the day before.
        q.minute = std::max(0, big.minute - 3 * (5 - i));
        PlaceOnBand(plan, 0, Mix(correspondent.seed, uint64_t(i), 21), q);
        q.ownCall = "Q1AA";
        q.sentExchange = Serial(uint64_t(i) + 1);
        q.receivedExchange = Serial(1 + Mix(correspondent.seed, uint64_t(i), 22) % 900);
        // The sixth QSO is the NIL: it names the correspondent, whose log has matchCall where Q1AA
        // would belong.
        q.workedCall = i == 5 ? correspondent.call : NonLogCall(size_t(100 + i));
        q.code = i == 5 ? kNil : kOk;
        log.qsos.push_back(q);
    }
    step.recordLog = log.fileName;
    step.recordLine = LineOfQso(log, 5);
    step.record = FormatQso(log.qsos[5], log.year, log.month, log.style);
    WriteLog(folder, log);
    // The list is named after the busted call and holds the station that logged it, as the lists
    // of ChooseBusts do.
    WriteCrLfFile(folder + "/" + step.missedList, {MissedEntryOfCall(correspondent.call)});
    return step;
}

} // namespace contest
