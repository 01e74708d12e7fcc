/*
 * Makes a fictional contest folder: eight cross-checked logs, the missed lists that belong to
 * them, and texts that tell how to review them. SampleBuilder plans the hours of each station,
 * fills minutes with story records, contacts and drawn stations, spoils a few entries, numbers the
 * serials and turns the entries into LogFile objects. Missed lists and review steps are then
 * derived from those logs, so that names and line numbers agree. ReviewFileText and ReadmeText
 * render the result and WriteSampleContest writes it out. Inside the builder a station is its
 * index in Stations(); only sample_.logs is in walk order.
 */
#include "tools/sample_contest.h"

#include "platform/file_system.h"
#include "tools/split_mix64.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>

namespace contest {

namespace {

// Year, month and contest name go into each LogFile, but RulesLines and ReadmeText spell the dates
// and the name out again. Change them together.
constexpr int kYear = 2024;
constexpr int kMonth = 8;
constexpr int kFirstDay = 3; // 1200 UTC on the 3rd to 1159 UTC on the 4th
// Seeds rng_ and also enters the Mix call in NumberSerials, so another value gives a different
// folder.
constexpr uint64_t kSeed = 20240803;
constexpr const char* kContest = "Q-LAND-CUP";

// A band and a mode: what a station is on during an hour.
enum Slot { k80Cw, k80Ssb, k40Cw, k40Ssb, kSlots };
// The order of Slot is used as arithmetic: slot / 2 is the band and slot % 2 the mode. k40Ssb is
// 3, which gives band 1 and mode 1. A slot put in between would break this here, in
// PlanStationHours and in MakeLogs.
Band BandOf(int slot) { return slot < 2 ? kBand80m : kBand40m; }
Mode ModeOf(int slot) { return slot % 2 ? Mode::SSB : Mode::CW; }
const char* SlotName(int slot)
{
    // Same order as Slot; the index must be 0 to 3.
    static const char* const names[] = {"3.5 MHz CW", "3.5 MHz SSB", "7 MHz CW", "7 MHz SSB"};
    return names[slot];
}

// Contest minute 0 .. 1439, from 1200 UTC of the first day.
int ContestMinute(int day, int hhmm)
{
    // 2047 on the 3rd is 20 * 60 + 47 = 1247, less 720 gives minute 527. 0115 on the 4th is 75,
    // plus 720 gives 795. A day other than kFirstDay counts as the second.
    const int m = hhmm / 100 * 60 + hhmm % 100;
    return day == kFirstDay ? m - 720 : m + 720;
}
bool NightHour(int hour) // contest hour 0 .. 23
{
    // Contest hours 6 to 17 are the night, 1800 to 0559 UTC. The loops in PlanStationHours use the
    // same bounds as plain numbers.
    const int utc = (12 + hour) % 24;
    return utc >= 18 || utc < 6;
}

struct StationPlan {
    std::string call;
    std::string file;
    // Final size of the log: FillFromPool tops up to this number, and the later steps change
    // entries in place without adding any.
    int qsos;
    // Together with qsos this only decides how many hours the station is active; the minutes
    // within them are drawn freely.
    int rate;       // QSOs an hour while on the air
    double cwShare; // how often an hour is spent on CW
    LineStyle style;
    StationHeader header;
};

std::vector<StationPlan> Stations()
{
    auto header = [](std::string call, std::string name, std::vector<std::string> address, std::string city,
                     std::string postal, std::string created, std::vector<std::string> soapbox) {
        StationHeader h;
        h.call = call;
        h.name = std::move(name);
        h.address = std::move(address);
        h.city = std::move(city);
        h.postalCode = std::move(postal);
        h.country = "Q-Land";
        // The portable suffix is cut before the mail name is made, so Q5EE/P uses Q5EE. Without a
        // slash find gives npos and substr keeps the whole call.
        h.email = FileNameOfCall(call.substr(0, call.find('/'))) + "@example.net";
        h.createdBy = std::move(created);
        h.soapbox = std::move(soapbox);
        h.location = "QL";
        return h;
    };
    const LineStyle aligned{FrequencyLayout::RightAligned, true};
    const LineStyle plain{FrequencyLayout::RightAligned, false};
    const LineStyle narrow{FrequencyLayout::SingleBlank, false};

    // The order is a contract: Stories, AddDupes and AddUnmatched name stations by index. Append
    // new ones at the end; even that shifts the draws and so the other logs.
    std::vector<StationPlan> s;
    s.push_back({"Q1AA", "q1aa.cbr", 240, 18, 0.6, aligned,
                 header("Q1AA", "Ada Brekke", {"12 Lighthouse Lane"}, "Nordhavn", "QL-1010", "HamRun 3.2",
                        {"Good conditions on 40 m on Sunday morning.", "Thanks for all the QSOs, see you next year."})});
    s.push_back({"Q2BB", "q2bb.cbr", 180, 16, 0.5, plain,
                 header("Q2BB", "Bruno Czerny", {"Flat 4", "7 Mill Street"}, "Osterby", "QL-2240", "QuickLog 7.1",
                        {"First time with the new dipole, it works fine."})});
    s.push_back({"Q3CC", "q3cc.log", 120, 14, 0.7, aligned,
                 header("Q3CC", "Cora Dahl", {"3 Harbour Road"}, "Westfjell", "QL-3300", "HamRun 3.1",
                        {"Only a few hours of operating, family day on Saturday."})});
    s.push_back({"Q4DD", "q4dd.cbr", 300, 22, 0.55, aligned,
                 header("Q4DD", "Dario Eklund", {"Q-Land Radio Society", "Station Hill 1"}, "Sudvik", "QL-4100",
                        "ContestPro 11.0", {"Multi-op from the club station, two transmitters on two bands."})});
    s.push_back({"Q5EE/P", "q5ee_p.cbr", 60, 10, 0.8, narrow,
                 header("Q5EE/P", "Elin Falk", {"28 Birch Row"}, "Tindastad", "QL-5520", "PaperLog 0.9",
                        {"Portable from the summit of Mount Kolle, 5 watts and a wire.",
                         "Rain on Saturday, sunshine on Sunday."})});
    s.push_back({"Q6FF", "q6ff.log", 150, 15, 0.5, aligned,
                 header("Q6FF", "Feliks Gorski", {"61 Orchard Way"}, "Lindholm", "QL-6060", "QuickLog 7.1",
                        {"Noisy band on Saturday night."})});
    s.push_back({"Q7GG", "Q7GG.LOG", 90, 12, 0.6, plain,
                 header("Q7GG", "Greta Holm", {"PO Box 77"}, "Kettleby", "QL-7700", "DOSLOG 2.0",
                        {"Log typed from paper, please excuse typos."})});
    s.push_back({"Q8HH", "q8hh.cbr", 210, 17, 0.55, aligned,
                 header("Q8HH", "Hugo Iversen", {"5 Ridge Street"}, "Ostmark", "QL-8080", "HamRun 3.2",
                        {"Nice to hear so many portable stations."})});
    // Index 3 is Q4DD and index 4 is Q5EE/P, as pushed above.
    s[3].header.categoryOperator = "MULTI-OP";
    s[3].header.categoryTransmitter = "TWO";
    s[3].header.categoryPower = "HIGH";
    s[3].header.operators = "Q4DD Q4KL Q4MN";
    s[3].header.club = "Q-Land Radio Society";
    s[4].header.categoryStation = "PORTABLE";
    s[4].header.categoryPower = "QRP";
    s[4].header.operators = "Q5EE";
    return s;
}

// Bust: the correspondent wrote the call wrong. Time: it wrote the call right, but at a minute too
// far off. None: its log has no entry for the QSO.
enum class Kind { Bust, Time, None };

// A NIL record and how it came about.
struct Story {
    int a;              // station whose log holds the record
    int b;              // the correspondent
    int day;
    int hhmm;
    int slot;
    Kind kind;
    std::string logged; // what b wrote for a (Bust, Time)
    int skew;           // minutes b's entry lies after a's
    // Empty for Kind::None, where ReviewStepOf writes "none" instead.
    std::string code;   // code the operator chooses for the match
};

// A row needs its minute free in a's log, and the minute plus skew free in b's, or Place throws.
// Rows that share a station and an hour must also share the slot, or Force throws. The minute plus
// skew has to stay within 0 to 1439, since it indexes hours_ and busy_.
std::vector<Story> Stories()
{
    return {
        {0, 1, 3, 2047, k80Cw, Kind::Bust, "Q1AB", 0, "CALL"},
        {0, 5, 3, 1508, k40Ssb, Kind::Bust, "Q1AB", 1, "CALL"},
        {0, 6, 4, 822, k40Cw, Kind::Time, "Q1AA", 13, "TIME"},
        {1, 4, 3, 1342, k40Cw, Kind::Bust, "Q2BD", -1, "CALL"},
        {2, 3, 4, 115, k80Ssb, Kind::None, "", 0, ""},
        {3, 7, 3, 2233, k80Cw, Kind::Bust, "Q4BD", 0, "CALL"},
        {3, 2, 4, 951, k40Cw, Kind::Bust, "Q4BD", 0, "CALL"},
        {4, 5, 3, 1617, k40Ssb, Kind::Bust, "Q5EE", 0, "CALL"},
        {5, 3, 4, 342, k80Cw, Kind::Bust, "Q6FE", 0, "CALL"},
        {5, 4, 3, 1733, k40Cw, Kind::None, "", 0, ""},
        {6, 1, 4, 1024, k40Ssb, Kind::Bust, "Q7GC", 0, "CALL"},
        {7, 0, 4, 507, k80Ssb, Kind::Bust, "QBHH", 0, "CALL"},
    };
}

struct Hour {
    bool active = false;
    // A story needs this hour on its slot, so PlanStationHours may not choose another.
    bool forced = false;
    // This slot and frequency are only starting values; PlanStationHours sets the frequency of
    // each active hour, and the slot too unless it is forced.
    int slot = k40Cw;
    int runKhz = 7010;
};

// One QSO in the making. Just one of contact, pool and story is 0 or more; it tells where the
// entry came from, and NumberSerials uses it to find the serial received.
struct Entry {
    int cm = 0;          // contest minute
    int slot = 0;
    int khz = 0;
    std::string worked;
    std::string code{kOk};
    std::string receivedRst; // empty: the usual 599 / 59
    int contact = -1;    // contact between two logs
    // Index into both pool_ and poolRate_. It stays set when AddUnmatched changes the call, so the
    // serial still has a source.
    int pool = -1;       // station that sent no log
    int story = -1;
    bool storyRecord = false;
    bool wrongSerial = false;
    std::string sent, received;
};

int RunFrequency(SplitMix64& rng, int slot)
{
    // SSB frequencies fall on multiples of 5 kHz: a draw of 1420 gives 7100. CW uses every whole
    // kHz.
    const Band band = BandOf(slot);
    return ModeOf(slot) == Mode::CW ? rng.Between(band.cwLow, band.cwHigh)
                                    : rng.Between(band.ssbLow / 5, band.ssbHigh / 5) * 5;
}

// Builds the sample contest step by step, every step drawing from one
// generator in turn, so the order of the steps is part of the bytes.
class SampleBuilder {
public:
    SampleBuilder();
    SampleContest Build();

private:
    void ReserveCalls();
    void DrawPool();
    void Force(int station, int cm, int slot);
    void PlanHours();
    void PlanStationHours(int i);
    void Place(int station, Entry e);
    void PlaceStories();
    void PlaceContacts();
    void FillFromPool();
    void SortByMinute();
    Entry& PickPool(int station);
    void AddDupes();
    void AddUnmatched();
    Entry& ContactEntry(int station, int id);
    void AddExchangeSlips();
    void NumberSerials();
    void MakeLogs();
    size_t LogIndex(const std::string& call) const;
    void CollectMissed();
    ReviewStep ReviewStepOf(size_t k) const;
    void SortReview();
    void MarkDeletedLists();

    SplitMix64 rng_{kSeed};
    const std::vector<StationPlan> plans_ = Stations();
    const std::vector<Story> stories_ = Stories();
    // Members are initialised in the order declared here: plans_ must come before count_, and
    // count_ before the vectors the constructor sizes with it.
    const int count_ = int(plans_.size());
    std::set<std::string> taken_;       // calls nobody may use by chance
    std::vector<std::string> pool_;     // stations that sent no log
    // Filled in step with pool_, same index.
    std::vector<int> poolRate_;         // the rate their serials grow at
    std::vector<std::array<Hour, 24>> hours_; // which hours each station is on the air, and where
    std::vector<std::vector<Entry>> logs_;
    // One flag per station and contest minute, kept by Place.
    std::vector<std::vector<bool>> busy_;
    std::set<std::tuple<int, int, int>> pairSlots_; // (low station, high station, slot) worked
    int contacts_ = 0;
    // A contact id is the index here, so contacts_ must always equal the size of this vector.
    std::vector<std::pair<int, int>> contactEnds_; // (station a, station b) by contact id
    SampleContest sample_;
    // List name to entries. It stays as collected: MarkDeletedLists plays the removals on a copy.
    std::map<std::string, std::vector<std::string>> missed_;
};

SampleBuilder::SampleBuilder()
    : hours_(static_cast<size_t>(count_)),
      logs_(static_cast<size_t>(count_)),
      busy_(static_cast<size_t>(count_), std::vector<bool>(1440, false))
{
}

// Works once per object, since the steps add to the members without clearing them. Sorting by
// minute has to come before dupes and serials, which read position in the log as time;
// CollectMissed and the review steps need the finished logs.
SampleContest SampleBuilder::Build()
{
    ReserveCalls();
    DrawPool();
    PlanHours();
    PlaceStories();
    PlaceContacts();
    FillFromPool();
    SortByMinute();
    AddDupes();
    AddUnmatched();
    AddExchangeSlips();
    NumberSerials();
    MakeLogs();
    CollectMissed();
    for (size_t k = 0; k < stories_.size(); ++k)
        sample_.review.push_back(ReviewStepOf(k));
    // Has to come before MarkDeletedLists: which Change empties a list depends on the order in
    // which the steps are done.
    SortReview();
    MarkDeletedLists();
    return sample_;
}


// Calls nobody may use by chance.
void SampleBuilder::ReserveCalls()
{
    for (const StationPlan& p : plans_) {
        taken_.insert(p.call);
        // The bare call is reserved too, because DrawPool and AddUnmatched compare calls without a
        // suffix.
        taken_.insert(p.call.substr(0, p.call.find('/')));
    }
    for (const Story& s : stories_)
        if (!s.logged.empty())
            taken_.insert(s.logged);
    // AddUnmatched lets station 6 write this call, so no drawn station may own it.
    taken_.insert("Q6FE");
}

// Stations that sent no log, with the rate their serials grow at.
void SampleBuilder::DrawPool()
{
    while (pool_.size() < 170) {
        std::string call = DrawCall(rng_, CallShape{});
        if (taken_.count(call))
            continue;
        // Reserved before a suffix is added, so the same call cannot turn up once plain and once
        // with /P or /M.
        taken_.insert(call);
        // One draw decides both suffixes: below 0.04 gives /P, from there to 0.06 gives /M, the
        // rest stay plain.
        const double kind = rng_.Unit();
        if (kind < 0.04)
            call += "/P";
        else if (kind < 0.06)
            call += "/M";
        pool_.push_back(call);
        // QSOs an hour; NumberSerials works out from it which serial the station has reached at a
        // given minute.
        poolRate_.push_back(rng_.Between(3, 45));
    }
}

void SampleBuilder::Force(int station, int cm, int slot)
{
    // Hour 8 holds minutes 480 to 539, so minute 527 falls in it.
    Hour& h = hours_[size_t(station)][size_t(cm / 60)];
    // Several stories may share an hour as long as they agree on the slot.
    if (h.forced && h.slot != slot)
        throw std::logic_error("two stories_ want one hour on two bands");
    h.active = h.forced = true;
    h.slot = slot;
}

// Which hours each station is on the air, and where: the stories' hours first.
void SampleBuilder::PlanHours()
{
    for (const Story& s : stories_) {
        const int cm = ContestMinute(s.day, s.hhmm);
        Force(s.a, cm, s.slot);
        // The skew can carry b's entry into the next or previous hour, so b's hour is worked out
        // from its own minute. With Kind::None b needs no hour.
        if (s.kind != Kind::None)
            Force(s.b, cm + s.skew, s.slot);
    }
    for (int i = 0; i < count_; ++i)
        PlanStationHours(i);
}

void SampleBuilder::PlanStationHours(int i)
{
    const StationPlan& p = plans_[size_t(i)];
    // Rounds up: 240 QSOs at 18 an hour give (240 + 17) / 18 = 14 hours. The cap of 24 also lets
    // the loop below end.
    const int wanted = std::min(24, (p.qsos + p.rate - 1) / p.rate);
    // Hours forced by stories count toward the number wanted.
    int active = 0;
    for (const Hour& h : hours_[size_t(i)])
        active += h.active;
    while (active < wanted) {
        // Blocks of a few hours_, as operators do.
        int start = int(rng_.Below(24));
        const int len = rng_.Between(1, 4);
        for (int k = 0; k < len && active < wanted; ++k, ++start) {
            // Wraps round the end of the contest: a block of 4 from hour 22 takes 22, 23, 0 and 1.
            // Hours already active use up block length but are not counted again.
            Hour& h = hours_[size_t(i)][size_t(start % 24)];
            if (!h.active) {
                h.active = true;
                ++active;
            }
        }
    }
    // Both days, and a night hour for 3.5 MHz.
    if (std::none_of(hours_[size_t(i)].begin() + 12, hours_[size_t(i)].end(), [](const Hour& h) { return h.active; }))
        hours_[size_t(i)][size_t(rng_.Between(14, 21))].active = true;
    // An unforced night hour is enough, because the end of this method can still move it to 3.5
    // MHz. A night hour forced to 7 MHz is not.
    bool night = false;
    for (int hour = 6; hour < 18; ++hour)
        night = night || (hours_[size_t(i)][size_t(hour)].active && (hours_[size_t(i)][size_t(hour)].slot < 2 ||
                                                                    !hours_[size_t(i)][size_t(hour)].forced));
    if (!night)
        hours_[size_t(i)][size_t(rng_.Between(8, 15))].active = true;
    // -1 until the first active hour. The tests below stop at the first false part, so that hour
    // takes no draw for keeping a slot; reordering the conditions would change what is drawn.
    int previous = -1;
    for (int hour = 0; hour < 24; ++hour) {
        Hour& h = hours_[size_t(i)][size_t(hour)];
        if (!h.active)
            continue;
        if (!h.forced) {
            // Half the time a station stays on its last slot, but a 3.5 MHz slot is carried on
            // only into a night hour.
            if (previous >= 0 && rng_.Chance(0.5) && (previous >= 2 || NightHour(hour)))
                h.slot = previous;
            else {
                // 3.5 MHz is drawn at night only. Low and SSB give 0 + 1 = k80Ssb; a day hour on
                // CW gives 2 + 0 = k40Cw.
                const bool low = NightHour(hour) && rng_.Chance(0.55);
                const bool cw = rng_.Chance(p.cwShare);
                h.slot = (low ? 0 : 2) + (cw ? 0 : 1);
            }
        }
        // Forced hours get a frequency too: PlaceStories reads it for the story records.
        h.runKhz = RunFrequency(rng_, h.slot);
        previous = h.slot;
    }
    bool low = false;
    for (const Hour& h : hours_[size_t(i)])
        low = low || (h.active && h.slot < 2);
    // If chance left the station without 3.5 MHz, the first active night hour that no story holds
    // is moved there.
    for (int hour = 6; hour < 18 && !low; ++hour) {
        Hour& h = hours_[size_t(i)][size_t(hour)];
        if (h.active && !h.forced) {
            // Keeps the mode and changes the band: k40Ssb, 3, becomes 1, k80Ssb. The frequency has
            // to be drawn again, as the old one lies in the 7 MHz band.
            h.slot = h.slot % 2;
            h.runKhz = RunFrequency(rng_, h.slot);
            low = true;
        }
    }
    // Reached when stories hold all the active night hours and none of them is on 3.5 MHz.
    if (!low)
        throw std::logic_error("a station without a night on 3.5 MHz");
}

void SampleBuilder::Place(int station, Entry e)
{
    // A station logs at most one QSO a minute. SortByMinute relies on this for a unique order, and
    // serials follow that order.
    if (busy_[size_t(station)][size_t(e.cm)])
        throw std::logic_error("two QSOs in one minute");
    busy_[size_t(station)][size_t(e.cm)] = true;
    logs_[size_t(station)].push_back(std::move(e));
}

// The stories first, at their own minutes.
void SampleBuilder::PlaceStories()
{
    for (size_t k = 0; k < stories_.size(); ++k) {
        const Story& s = stories_[k];
        const int cm = ContestMinute(s.day, s.hhmm);
        // Stored low index first, the way PlaceContacts looks pairs up. A Kind::None story is
        // entered too, so no regular contact can turn up for the pair on the slot of its NIL
        // record.
        pairSlots_.insert({std::min(s.a, s.b), std::max(s.a, s.b), s.slot});
        // Both sides log the frequency of a's hour, even where the skew puts b's entry into
        // another hour.
        const int khz = hours_[size_t(s.a)][size_t(cm / 60)].runKhz;
        Entry record;
        record.cm = cm;
        record.slot = s.slot;
        record.khz = khz;
        record.worked = plans_[size_t(s.b)].call;
        record.code = kNil;
        record.story = int(k);
        record.storyRecord = true;
        Place(s.a, record);
        // Leaving b without an entry is the story itself; NumberSerials then has to make up the
        // serial a received.
        if (s.kind == Kind::None)
            continue;
        Entry match;
        match.cm = cm + s.skew;
        match.slot = s.slot;
        match.khz = khz;
        match.worked = s.logged;
        // b's entry is flagged as well, as its call or time does not fit a's. CollectMissed turns
        // the code into a missed list entry.
        match.code = kUnmatched;
        match.story = int(k);
        Place(s.b, match);
    }
}

// Contacts between stations that sent logs: once per band and mode at most.
void SampleBuilder::PlaceContacts()
{
    for (int a = 0; a < count_; ++a)
        for (int b = a + 1; b < count_; ++b)
            for (int slot = 0; slot < kSlots; ++slot) {
                if (pairSlots_.count({a, b, slot}))
                    continue;
                std::vector<int> common;
                for (int hour = 0; hour < 24; ++hour) {
                    const Hour& ha = hours_[size_t(a)][size_t(hour)];
                    const Hour& hb = hours_[size_t(b)][size_t(hour)];
                    // A contact needs an hour in which both stations are on the same band and
                    // mode.
                    if (ha.active && hb.active && ha.slot == slot && hb.slot == slot)
                        common.push_back(hour);
                }
                // The chance is drawn only when there is a common hour.
                if (common.empty() || !rng_.Chance(0.75))
                    continue;
                const int hour = common[rng_.Below(common.size())];
                const int first = int(rng_.Below(60));
                for (int k = 0; k < 60; ++k) {
                    // Tries all 60 minutes from a random start and wraps inside the hour: first 50
                    // with k 15 gives minute 5. If no minute is free in both logs, the contact is
                    // dropped without an error.
                    const int cm = hour * 60 + (first + k) % 60;
                    if (busy_[size_t(a)][size_t(cm)] || busy_[size_t(b)][size_t(cm)])
                        continue;
                    // Both log the run frequency of one side, as the other one answers there.
                    const int runner = rng_.Chance(0.5) ? a : b;
                    Entry e;
                    e.cm = cm;
                    e.slot = slot;
                    e.khz = hours_[size_t(runner)][size_t(hour)].runKhz;
                    e.contact = contacts_;
                    e.worked = plans_[size_t(b)].call;
                    Place(a, e);
                    e.worked = plans_[size_t(a)].call;
                    Place(b, e);
                    // Pushed along with the count, so that the id given to both entries finds this
                    // pair again.
                    contactEnds_.push_back({a, b});
                    ++contacts_;
                    break;
                }
            }
}

// The rest of each log: stations that sent no log.
void SampleBuilder::FillFromPool()
{
    for (int i = 0; i < count_; ++i) {
        std::vector<int> freeMinutes;
        for (int hour = 0; hour < 24; ++hour)
            if (hours_[size_t(i)][size_t(hour)].active)
                for (int m = 0; m < 60; ++m)
                    if (!busy_[size_t(i)][size_t(hour * 60 + m)])
                        freeMinutes.push_back(hour * 60 + m);
        // A shuffle written out by hand: std::shuffle leaves its use of the generator to the
        // library, and the folder would then differ between platforms.
        for (size_t k = freeMinutes.size(); k > 1; --k)
            std::swap(freeMinutes[k - 1], freeMinutes[rng_.Below(k)]);
        // Cannot go below zero: a station has at most 28 contacts with the seven others, plus a
        // few story entries, and the smallest plan is 60.
        const size_t need = size_t(plans_[size_t(i)].qsos) - logs_[size_t(i)].size();
        if (need > freeMinutes.size())
            throw std::logic_error("not enough time on the air");
        std::set<std::pair<int, int>> worked; // (pool_ station, slot)
        for (size_t k = 0; k < need; ++k) {
            const int cm = freeMinutes[k];
            const Hour& h = hours_[size_t(i)][size_t(cm / 60)];
            Entry e;
            e.cm = cm;
            e.slot = h.slot;
            // Mostly calling on the run frequency, now and then answering elsewhere.
            e.khz = rng_.Chance(0.8) ? h.runKhz : RunFrequency(rng_, h.slot);
            // The insert fails for a station already worked on this slot, and the draw is
            // repeated. The fill itself thus makes no dupes; they come from AddDupes alone.
            int who = 0;
            do
                who = int(rng_.Below(pool_.size()));
            while (!worked.insert({who, h.slot}).second);
            e.pool = who;
            e.worked = pool_[size_t(who)];
            Place(i, e);
        }
    }
}

void SampleBuilder::SortByMinute()
{
    // Minutes within a log are unique, so std::sort gives one possible order although it is not
    // stable.
    for (auto& log : logs_)
        std::sort(log.begin(), log.end(), [](const Entry& x, const Entry& y) { return x.cm < y.cm; });
}

// A few slips the cross-check flagged besides the NIL records.
Entry& SampleBuilder::PickPool(int station)
{
    std::vector<Entry>& log = logs_[size_t(station)];
    // Draws until it finds a pool entry that still counts as good. Story and contact entries are
    // left alone, since their other side must keep matching. The reference holds because nothing
    // is added to the logs any more.
    for (;;) {
        Entry& e = log[rng_.Below(log.size())];
        if (e.pool >= 0 && e.code == kOk)
            return e;
    }
}

void SampleBuilder::AddDupes()
{
    // Station 3 gets two dupes. The later entry is rewritten, not added, so the log keeps its size
    // and minutes.
    for (int station : {0, 3, 3, 5, 7}) { // worked twice on the same band and mode
        std::vector<Entry>& log = logs_[size_t(station)];
        for (;;) {
            const size_t first = rng_.Below(log.size());
            if (log[first].pool < 0 || log[first].code != kOk)
                continue;
            // The search starts at least three entries further on: first 100 and a draw of 10
            // start at 113. It then walks to the next good pool entry on the same slot.
            size_t later = first + 3 + rng_.Below(25);
            while (later < log.size() && (log[later].pool < 0 || log[later].slot != log[first].slot ||
                                          log[later].code != kOk))
                ++later;
            // Ran off the end of the log: start over with a new first entry.
            if (later >= log.size())
                continue;
            // The pool index is copied along with the call, so that the serial received grows at
            // the rate of the station now named.
            log[later].pool = log[first].pool;
            log[later].worked = log[first].worked;
            log[later].code = kDupe;
            break;
        }
    }
}

// Calls heard by one station only: "????", and a missed list each.
void SampleBuilder::AddUnmatched()
{
    {
        // Q4DD writes Q6FE in a story as well, so this list has two entries. The review removes
        // only Q4DD, which makes it a list that stays.
        Entry& e = PickPool(6);
        e.worked = "Q6FE";
        e.code = kUnmatched;
    }
    for (int station : {1, 2, 4, 7, 7}) {
        Entry& e = PickPool(station);
        std::string call = e.worked;
        // The last letter of the bare call changes and a suffix stays: Q3ABC/P may become Q3ABX/P.
        const size_t end = call.find('/') == std::string::npos ? call.size() : call.find('/');
        do
            call[end - 1] = char('A' + rng_.Below(26));
        while (taken_.count(call.substr(0, end)) || call == e.worked);
        // Reserved at once, so two slips cannot end up with the same call and share a missed list.
        taken_.insert(call.substr(0, end));
        e.worked = call;
        e.code = kUnmatched;
    }
}

Entry& SampleBuilder::ContactEntry(int station, int id)
{
    for (Entry& e : logs_[size_t(station)])
        if (e.contact == id)
            return e;
    throw std::logic_error("contact lost");
}

// A serial copied wrong and a report copied wrong, between two logs.
void SampleBuilder::AddExchangeSlips()
{
    // Up to three slips: k 0 and 2 spoil b's entry, k 1 spoils a's.
    for (int k = 0; k < 3; ++k) {
        const int id = int(rng_.Below(size_t(contacts_)));
        const auto [a, b] = contactEnds_[size_t(id)];
        Entry& e = ContactEntry(k % 2 ? a : b, id);
        // The same entry can be drawn twice; the first slip stands and the second is dropped.
        if (e.code != kOk)
            continue;
        // Only the last slip can be a report, and only on SSB, where reports have two digits.
        // Otherwise it is one more wrong serial.
        if (ModeOf(e.slot) == Mode::SSB && k == 2) {
            e.receivedRst = "57";
            e.code = kReportError;
        } else {
            // Only marked here: the serial does not exist until NumberSerials runs.
            e.wrongSerial = true;
            e.code = kExchangeError;
        }
    }
}

// Serials: each station counts its own QSOs; the other side copies them.
void SampleBuilder::NumberSerials()
{
    // Two passes are needed: what one station received is what another sent, so all sent serials
    // must be known first.
    std::map<std::pair<int, int>, std::string> sentOf; // (station, contact or story) -> serial
    for (int i = 0; i < count_; ++i)
        for (size_t k = 0; k < logs_[size_t(i)].size(); ++k) {
            Entry& e = logs_[size_t(i)][k];
            e.sent = FormatSerial(int(k) + 1);
            if (e.contact >= 0)
                sentOf[{i, e.contact}] = e.sent;
            // Stories share the map with contacts, moved up by 10000: story 3 is key 10003.
            // Contact ids stay below 112, from 28 pairs on 4 slots, so the two cannot meet.
            if (e.story >= 0)
                sentOf[{i, 10000 + e.story}] = e.sent;
        }
    auto serialAround = [&](int station, int cm) {
        int before = 0;
        // Counts the QSOs the station made before that minute: 40 of them give serial 41.
        for (const Entry& e : logs_[size_t(station)])
            before += e.cm < cm;
        return FormatSerial(before + 1);
    };
    for (int i = 0; i < count_; ++i)
        for (Entry& e : logs_[size_t(i)]) {
            if (e.contact >= 0) {
                const auto [a, b] = contactEnds_[size_t(e.contact)];
                e.received = sentOf.at({i == a ? b : a, e.contact});
            } else if (e.story >= 0) {
                const Story& s = stories_[size_t(e.story)];
                const int other = i == s.a ? s.b : s.a;
                const auto it = sentOf.find({other, 10000 + e.story});
                // Falls back for Kind::None, where the other log has no entry: a then holds the
                // serial that station would have given about then.
                e.received = it != sentOf.end() ? it->second : serialAround(other, e.cm);
            } else {
                const int rate = poolRate_[size_t(e.pool)];
                // Rate 20 at minute 90 gives 1 + 30 plus 0 to 2, so 31 to 33. Mix depends on its
                // arguments alone and takes nothing from rng_.
                e.received = FormatSerial(1 + rate * e.cm / 60 + int(Mix(kSeed, uint64_t(e.pool), uint64_t(e.cm)) % 3));
            }
            if (e.wrongSerial)
                e.received = FormatSerial((std::stoi(e.received) + 10) % 1000);
        }
}

// The logs, in walk order.
void SampleBuilder::MakeLogs()
{
    for (int i = 0; i < count_; ++i) {
        const StationPlan& p = plans_[size_t(i)];
        LogFile log;
        log.fileName = p.file;
        log.contest = kContest;
        log.year = kYear;
        log.month = kMonth;
        log.station = p.header;
        log.style = p.style;
        // Band index and second character of the call worked; the same area counts once on each
        // band.
        std::set<std::pair<int, char>> mults;
        long points = 0;
        for (const Entry& e : logs_[size_t(i)]) {
            Qso q;
            // cm counts from 1200 UTC, so adding 720 gives minutes from midnight of the first day:
            // 795 becomes 1515, which is 0115 on the 4th.
            q.PlaceAt(kFirstDay, e.cm + 720);
            q.khz = e.khz;
            q.mode = ModeOf(e.slot);
            q.ownCall = p.call;
            q.sentRst = ReportOf(q.mode);
            q.receivedRst = e.receivedRst.empty() ? q.sentRst : e.receivedRst;
            q.sentExchange = e.sent;
            q.workedCall = e.worked;
            q.receivedExchange = e.received;
            q.code = e.code;
            log.qsos.push_back(q);
            if (e.code != kDupe) {
                points += q.mode == Mode::CW ? 2 : 1;
                mults.insert({e.slot / 2, e.worked[1]});
            }
        }
        // 300 points and 12 multipliers claim 3600.
        log.station.claimedScore = points * long(mults.size());
        sample_.logs.push_back(std::move(log));
    }
    // From here on the position in sample_.logs is no longer the station index; LogIndex finds a
    // log by its call.
    std::stable_sort(sample_.logs.begin(), sample_.logs.end(), [](const LogFile& x, const LogFile& y) {
        return WalkBefore(x.fileName, y.fileName);
    });
}

size_t SampleBuilder::LogIndex(const std::string& call) const
{
    for (size_t k = 0; k < sample_.logs.size(); ++k)
        if (sample_.logs[k].station.call == call)
            return k;
    throw std::logic_error("no log of " + call);
}

// The missed lists follow from the "????" lines, in walk order.
void SampleBuilder::CollectMissed()
{
    for (const LogFile& log : sample_.logs)
        for (const Qso& q : log.qsos)
            if (q.code == kUnmatched)
                missed_[MissedListName(q.workedCall)].push_back(MissedEntryOfCall(log.station.call));
}

// The review step of story k.
ReviewStep SampleBuilder::ReviewStepOf(size_t k) const
{
    const Story& s = stories_[k];
    const LogFile& a = sample_.logs[LogIndex(plans_[size_t(s.a)].call)];
    const LogFile& b = sample_.logs[LogIndex(plans_[size_t(s.b)].call)];
    ReviewStep step;
    step.log = a.fileName;
    step.correspondent = b.fileName;
    // The search has no end test: PlaceStories put the record there, and the later slips touch
    // only pool and contact entries, so it is found. When() less 3 * 1440 + 720 = 5040 gives the
    // contest minute again.
    size_t recordIndex = 0;
    while (!(a.qsos[recordIndex].code == kNil && a.qsos[recordIndex].workedCall == b.station.call &&
             a.qsos[recordIndex].When() - (kFirstDay * 1440 + 720) == ContestMinute(s.day, s.hhmm)))
        ++recordIndex;
    const Qso& record = a.qsos[recordIndex];
    step.line = LineOfQso(a, recordIndex);
    step.record = FormatQso(record, a.year, a.month, a.style);
    // Where the program lands: the first QSO of the record's day after
    // its minute that is followed by another QSO; else the last QSO.
    size_t land = b.qsos.size() - 1;
    // Only a strictly later minute counts, so a match with skew 0, in the record's own minute, is
    // passed over.
    for (size_t j = 0; j + 1 < b.qsos.size(); ++j)
        if (b.qsos[j].day == record.day && b.qsos[j].minute > record.minute) {
            land = j;
            break;
        }
    step.highlight = LineOfQso(b, land);
    const std::string ownName = s.kind == Kind::None ? "" : s.logged;
    std::string how;
    if (s.kind == Kind::None) {
        // select is not set in this branch. The review texts and MarkDeletedLists read a select of
        // 0 as nothing to change.
        step.code = "none";
        step.story = b.station.call + " has no QSO with " + a.station.call + " near that time: press Next NIL_.";
    } else {
        size_t matchIndex = 0;
        // Code, call and minute together pick out b's entry. As above, the loop relies on
        // PlaceStories having placed it.
        const int matchMinute = ContestMinute(s.day, s.hhmm) + s.skew;
        while (!(b.qsos[matchIndex].code == kUnmatched && b.qsos[matchIndex].workedCall == s.logged &&
                 b.qsos[matchIndex].When() - (kFirstDay * 1440 + 720) == matchMinute))
            ++matchIndex;
        step.select = LineOfQso(b, matchIndex);
        step.code = s.code;
        // Named after the call b wrote, not a's real one, because CollectMissed files the entry
        // under the written call.
        step.missedList = MissedListName(s.logged);
        step.removes = MissedEntryOfCall(b.station.call);
        if (s.kind == Kind::Time)
            step.story = b.station.call + " logged " + a.station.call + " " + std::to_string(s.skew) +
                         " minutes late: mark its QSO TIME.";
        else if (s.skew != 0)
            step.story = b.station.call + " logged " + a.station.call + " as " + s.logged + ", its clock " +
                         std::to_string(s.skew > 0 ? s.skew : -s.skew) + " minute " +
                         (s.skew > 0 ? "fast" : "slow") + ": mark it CALL.";
        else
            step.story = b.station.call + " logged " + a.station.call + " as " + s.logged + ": mark it CALL.";
    }
    step.story = std::string(SlotName(s.slot)) + ". " + step.story;
    return step;
}

// The review, in walk order.
void SampleBuilder::SortReview()
{
    std::stable_sort(sample_.review.begin(), sample_.review.end(), [&](const ReviewStep& x, const ReviewStep& y) {
        auto r = [&](const std::string& file) {
            for (size_t k = 0; k < sample_.logs.size(); ++k)
                if (sample_.logs[k].fileName == file)
                    return k;
            return sample_.logs.size();
        };
        return r(x.log) != r(y.log) ? r(x.log) < r(y.log) : x.line < y.line;
    });
}

// Which Change empties its list.
void SampleBuilder::MarkDeletedLists()
{
    // Plays the review through on a copy. Q1AB is listed by Q6FF and Q2BB: the Change for the 1508
    // record keeps the list, the one for 2047 deletes it.
    std::map<std::string, std::vector<std::string>> left = missed_;
    for (ReviewStep& step : sample_.review) {
        if (step.select == 0)
            continue;
        std::vector<std::string>& entries = left.at(step.missedList);
        const auto end = std::remove(entries.begin(), entries.end(), step.removes);
        // A step that takes nothing off its list means that stories and logs disagree, so the
        // build stops.
        if (end == entries.end())
            throw std::logic_error("a Change would remove nothing from " + step.missedList);
        entries.erase(end, entries.end());
        step.deletesList = entries.empty();
    }
    // The lists are delivered as they are before the review, ordered by name as in the map.
    sample_.missedLists.assign(missed_.begin(), missed_.end());
}

} // namespace

// Each call starts a new builder from the same seed, so it gives the same contest.
SampleContest BuildSampleContest() { return SampleBuilder().Build(); }


std::string ReviewFileText(const SampleContest& sample)
{
    std::string text =
        "# The intended review of this folder: one NIL record a line, in walk order.\n"
        "# Fields are separated by one TAB. Lines are counted from 1.\n"
        "#   step         number of the record in the walk\n"
        "#   log          log holding the record\n"
        "#   line         line of the record in that log\n"
        "#   correspondent  log the program opens beside it\n"
        "#   highlight    line of the correspondent log selected on arrival\n"
        "#   select       line to select before Change, or none: just press Next NIL_\n"
        "#   code         review code to choose, or none\n"
        "#   missed       missed list the Change edits, or none\n"
        "#   removes      entry it loses, or none\n"
        "#   after        kept or deleted: the list afterwards, or none\n"
        "#   record       the record as the log holds it (the top line shows it upper-cased)\n"
        "# step\tlog\tline\tcorrespondent\thighlight\tselect\tcode\tmissed\tremoves\tafter\trecord\n";
    int number = 0;
    for (const ReviewStep& s : sample.review) {
        // Lines count from 1, which leaves 0 free to mean that no line is to be selected.
        const bool none = s.select == 0;
        // Eleven fields in the order of the header line above; change both together.
        text += std::to_string(++number) + "\t" + s.log + "\t" + std::to_string(s.line) + "\t" + s.correspondent +
                "\t" + std::to_string(s.highlight) + "\t" + (none ? "none" : std::to_string(s.select)) + "\t" +
                s.code + "\t" + (none ? "none" : s.missedList) + "\t" + (none ? "none" : s.removes) + "\t" +
                (none ? "none" : s.deletesList ? "deleted" : "kept") + "\t" + s.record + "\n";
    }
    return text;
}

std::vector<std::string> RulesLines()
{
    // Fixed text. Its points, multipliers and dates repeat what MakeLogs and the constants do, so
    // a change there needs one here.
    return {
        "Q-LAND CUP 2024 - rules in short",
        "",
        "When:      2024-08-03 1200 UTC to 2024-08-04 1159 UTC",
        "Bands:     3.5 and 7 MHz",
        "Modes:     CW and SSB; the same station may be worked once per band and mode",
        "Exchange:  RST and serial number starting at 001",
        "Points:    CW QSO 2 points, SSB QSO 1 point",
        "Multipliers: call areas (the digit of the call) on each band",
        "Score:     points times multipliers",
        "",
        "Logs in Cabrillo 3.0, one file per station, named after the call.",
        "Portable stations sign /P; their log file uses _ for the / (q5ee_p.cbr).",
        "",
        "The logs in this folder have been cross-checked. Every QSO line ends",
        "in a review marker and code:",
        "  _OK_  confirmed by the other log",
        "  NIL_  not in the log of the worked station",
        "  ????  the worked call sent no log, or the QSO could not be matched",
        "  DUPE  worked before on the same band and mode",
        "  ERR_  exchange copied wrong",
        "  RPRT  report copied wrong",
        "The missed/ folder holds, for each call written on a ???? line, the",
        "stations that wrote it.",
        "",
        "All stations, calls, names and addresses are fictional.",
    };
}

namespace {

// What the table of files says of a log beside its name.
std::string FileNote(const LogFile& log)
{
    std::string note;
    if (log.fileName == "q5ee_p.cbr")
        note = "portable: the / of the call is _ in the file name";
    else if (log.fileName == "Q7GG.LOG")
        note = "upper-case file name";
    else if (log.fileName.find(".log") != std::string::npos)
        note = ".log instead of .cbr";
    // Starts with a semicolon because the one log in this style is q5ee_p.cbr, whose note is
    // already set above.
    if (log.style.frequency == FrequencyLayout::SingleBlank)
        note += "; one blank before the frequency";
    if (!log.style.alignedColumns)
        note += note.empty() ? "single blanks between fields" : "; single blanks between fields";
    return note;
}

// The missed lists that stay after the review, with their entries:
// ' `missed/x.err` (A B), `missed/y.err` (C)'.
std::string ListsLeftText(const SampleContest& sample)
{
    std::string t;
    std::map<std::string, std::vector<std::string>> left(sample.missedLists.begin(), sample.missedLists.end());
    // Repeats the removals of MarkDeletedLists, since the sample holds the lists as they are
    // before the review.
    for (const ReviewStep& s : sample.review)
        if (s.select != 0) {
            auto& e = left.at(s.missedList);
            e.erase(std::remove(e.begin(), e.end(), s.removes), e.end());
        }
    bool first = true;
    for (const auto& [name, entries] : left) {
        if (entries.empty())
            continue;
        // The first name brings its own leading blank, because ReadmeText puts this text straight
        // after a colon.
        t += first ? " `" : ", `";
        first = false;
        t += name + "` (";
        for (size_t k = 0; k < entries.size(); ++k)
            t += (k ? " " : "") + entries[k];
        t += ")";
    }
    return t;
}

} // namespace

std::string ReadmeText(const SampleContest& sample)
{
    std::string t;
    t += "# The sample contest\n\n";
    t += "A folder of annotated logs from the fictional **Q-LAND CUP 2024** (3.5 and 7 MHz, CW and SSB,\n"
         "2024-08-03 1200 UTC to 2024-08-04 1159 UTC) to show the program at work. All calls, names and\n"
         "addresses are fictional: Q is no country's prefix. A review rewrites the logs: review a copy of\n"
         "this folder (`cp -r` it first), so that the files here stay as they are.\n\n";
    t += "The folder is made by a generator of Quellnor's sources (deterministic: it writes the folder\n"
         "again byte for byte) and checked by their tests. Edit the generator, not the files.\n\n";
    t += "## What is in it\n\n";
    t += "| file | station | QSOs | written by | note |\n|---|---|---|---|---|\n";
    // The rows follow sample.logs and thus the walk.
    for (const LogFile& log : sample.logs)
        t += "| `" + log.fileName + "` | " + log.station.call + " | " + std::to_string(log.qsos.size()) + " | " +
             log.station.createdBy + " | " + FileNote(log) + " |\n";
    t += "| `rules.txt` | | | | the contest rules: not a log, the walk passes it over |\n";
    t += "| `README.md`, `review.txt` | | | | this text and the review as a table: not logs |\n";
    t += "| `missed/*.err` | | | | one list per call written on a `????` line: the stations that wrote it |\n\n";
    t += "Every QSO line ends in the review marker `###  ` and a code: `_OK_`, `NIL_`, `????`, `DUPE`,\n"
         "`ERR_` or `RPRT`. Lines end in CR LF.\n\n";
    t += "Missed lists name stations in the form their files have, upper case: Q5EE/P is `Q5EE_P`,\n"
         "which is what Change compares with when it removes the correspondent.\n\n";
    t += "## The review\n\n";
    t += "Press Select on the main window, then Select on the folder window with this folder chosen.\n"
         "The program stops at the first record below. For each record: select the line given (the\n"
         "program lands on a line near it: \"lands on\"), choose the code, press Change; then Next NIL_.\n"
         "Where the table says none, just press Next NIL_. After the last record Next NIL_ ends the\n"
         "walk with \"All files checked!\".\n\n";
    t += "| # | record in | line | correspondent | lands on | select | code | missed list | story |\n"
         "|---|---|---|---|---|---|---|---|---|\n";
    int number = 0;
    for (const ReviewStep& s : sample.review) {
        // The same numbers and the same test for none as in ReviewFileText, so the two tables
        // agree row by row.
        const bool none = s.select == 0;
        t += "| " + std::to_string(++number) + " | `" + s.log + "` | " + std::to_string(s.line) + " | `" +
             s.correspondent + "` | " + std::to_string(s.highlight) + " | " +
             (none ? "none" : std::to_string(s.select)) + " | " + s.code + " | " +
             (none ? std::string("") : "`" + s.missedList + "` loses " + s.removes + (s.deletesList ? ", deleted" : ", kept")) +
             " | " + s.story + " |\n";
    }
    t += "\nThe lists that stay after the review:";
    t += ListsLeftText(sample);
    t += ".\n\n`review.txt` holds the same review as a table for the end-to-end test.\n";
    return t;
}

std::vector<std::string> WriteSampleContest(const std::string& folder)
{
    const SampleContest sample = BuildSampleContest();
    // Comes first, as the lists are written into this subfolder.
    MakeFolders(folder + "/missed");
    std::vector<std::string> written;
    for (const LogFile& log : sample.logs) {
        WriteLog(folder, log);
        written.push_back(log.fileName);
    }
    WriteMissedLists(folder, sample.missedLists);
    // A list's name already includes its folder, as in missed/x.err, so every name returned is
    // relative to folder, like those of the logs.
    for (const auto& list : sample.missedLists)
        written.push_back(list.first);
    WriteCrLfFile(folder + "/rules.txt", RulesLines());
    written.push_back("rules.txt");
    // Writes and records in one go, so a text cannot be missing from the returned names.
    auto writeText = [&](const std::string& name, const std::string& text) {
        WriteTextFile(folder + "/" + name, text);
        written.push_back(name);
    };
    writeText("review.txt", ReviewFileText(sample));
    writeText("README.md", ReadmeText(sample));
    return written;
}

} // namespace contest
