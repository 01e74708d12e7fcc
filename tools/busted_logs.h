#pragma once

#include "tools/busted_contest.h"
#include "tools/split_mix64.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What the two generators of busted contests share: a record as planned,
// a log's lines as its station logged them, and the writing of the logs
// with the truth of every record.
namespace contest {

// One record as planned, before the logs are written.
struct PlannedRecord {
    BustKind kind = BustKind::Typo;
    size_t nilSide = 0;   // the station whose line is the record
    std::string busted;   // the call the other side logged
    std::string exchange; // what the other side logged as received, "" for as sent
};

// A QSO line as its station logged it, not yet placed on the calendar.
struct LoggedRow {
    int logged = 0; // minute by the station's clock, from the contest's start
    Qso qso;
    int record = -1;       // the planned record this line belongs to, -1 for none
    bool isRecord = false; // the record's own line; else its true row
};

// Where the contest lies on the calendar and what the logs' headers name.
struct BustedLogLayout {
    std::string contest;   // CONTEST:
    std::string createdBy; // CREATED-BY:
    int firstDay = 3;      // day of the month the contest's minutes are counted in
    int startMinute = 0;   // minute of that day the contest starts at
    int earliest = 0;      // logged minutes are held within earliest .. latest
    int latest = 0;
};

// The mode of a contact: the contest's one mode, or for a mixed contest CW
// or SSB, and RTTY too when `rttyWhenMixed`.
Mode DrawMode(ContestModes modes, SplitMix64& rng, bool rttyWhenMixed);

// A frequency of the mode's part of the band.
int DrawKhz(const Band& band, Mode mode, SplitMix64& rng);

// A station's line of a contact, so far as both generators make it alike:
// logged at the true minute by the station's clock, a minute off either way
// at `jitterChance`; on a frequency of the band; the mode's reports.
LoggedRow LogContact(SplitMix64& rng, double jitterChance, int trueMinute, int clock, const Band& band, Mode mode);

// Each log's lines of the contacts, in their order: each side of a contact
// that sent a log (a station below `logs`) logs it, but the correspondent of
// a record whose kind is NoCounterpart. `line(k, side, me, you, record,
// isRecord)` makes the line station `me` logs of contact k with `you`, its
// side 0 for `a` and 1 for `b`, `record` the contact's planned record or
// nullptr, `isRecord` whether the line is that record's own.
template <class Contacts, class Line>
std::vector<std::vector<LoggedRow>> LogBothSides(const Contacts& contacts, size_t logs,
                                                 const std::vector<PlannedRecord>& planned, Line line)
{
    std::vector<std::vector<LoggedRow>> rows(logs);
    for (size_t k = 0; k < contacts.size(); ++k) {
        const auto& c = contacts[k];
        const std::array<size_t, 2> sides = {c.a, c.b};
        for (int s = 0; s < 2; ++s) {
            const size_t me = sides[size_t(s)], you = sides[size_t(1 - s)];
            if (me >= logs)
                continue;
            const PlannedRecord* p = c.record >= 0 ? &planned[size_t(c.record)] : nullptr;
            const bool isRecord = p && p->nilSide == me;
            if (p && !isRecord && p->kind == BustKind::NoCounterpart)
                continue;
            LoggedRow row = line(k, s, me, you, p, isRecord);
            row.record = c.record;
            row.isRecord = isRecord;
            rows[me].push_back(std::move(row));
        }
    }
    return rows;
}

// Busts `truth` by the record's kind into record.busted; a call without a
// character for that error gets a plain edit, and the kind becomes Typo.
void BustByKind(PlannedRecord& record, const std::string& truth, uint64_t pick);

// Writes the logs of the first rows.size() stations, calls[x] the call of
// station x, each log's rows in the order of its clock (ties as given), and
// returns the files and every planned record with its row and true row.
BustedContest WriteBustedLogs(const std::string& folder, const std::vector<std::string>& calls,
                              std::vector<std::vector<LoggedRow>>& rows, const std::vector<PlannedRecord>& planned,
                              const BustedLogLayout& layout);

} // namespace contest
