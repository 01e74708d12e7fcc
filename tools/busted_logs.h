#pragma once

#include "tools/busted_contest.h"
#include "tools/split_mix64.h"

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
