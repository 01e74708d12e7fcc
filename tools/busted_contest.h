#pragma once

#include "tools/cabrillo_log.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A contest whose NIL records come from the errors operators make, with the
// truth kept: for each record, the row of the correspondent's log that
// stands for the same contact (or none), and the kind of error that made
// the record. Calls, modes, clocks and exchanges vary as in real contests:
// calls of many shapes, each log's clock right, drifting or an hour off,
// serial numbers as exchanges, stations meeting several times on several
// bands. For measuring how well likely matches find the true row.
namespace contest {

enum class BustKind {
    Morse,     // CW: one letter heard as a Morse-similar one
    Morse2,    // CW: two of them
    Spacing,   // CW: letters split or joined (KE5A as K5EA)
    Sound,     // phone: one sound-alike letter
    Sound2,    // phone: two of them
    Shift,     // RTTY: letters printed as figures from one place on, or figures as letters
    ZeroO,     // RTTY: zero and the letter O swapped
    Typo,      // any mode: one plain edit
    Typo2,     // any mode: two plain edits, the exchange right
    Exchange,  // a likely and a plain edit in the call, a likely error in the exchange
    Drift,     // one likely edit; the correspondent's clock 11 to 20 minutes off
    Hour,      // one likely edit; the correspondent's clock an hour off
    NoCounterpart, // the correspondent never logged the contact
    CallExchange,  // one edit in the call and the exchange busted too
    Clock,         // the call right, the two logs' clocks more than ten minutes apart
};
inline constexpr int kBustKinds = 15;
std::string_view BustKindName(BustKind kind);

enum class ContestModes { Cw, Phone, Rtty, Mixed };

struct BustedContestOptions {
    ContestModes modes = ContestModes::Cw;
    int logs = 40;
    int qsosPerLog = 500;
    int records = 300;
    uint64_t seed = 1;
};

struct BustedRecord {
    BustKind kind = BustKind::Typo;
    std::string recordLog;        // file name
    size_t recordRow = 0;         // 0-based line of the record in its log
    std::string record;
    std::string correspondentLog; // file name
    int truthRow = -1;            // 0-based line of the true row there, -1 for none
    std::string truthCall;        // the call the correspondent logged
};

struct BustedContest {
    std::vector<std::string> logFiles;
    std::vector<BustedRecord> records;
};

// Writes the logs into `folder` (made if missing).
BustedContest WriteBustedContest(const std::string& folder, const BustedContestOptions& options);

// The busts alone: `call` as an operator of the mode would bust it by
// `kind` (only the call kinds), drawn from `pick`; empty when the call has
// no character for that error.
std::string BustCall(std::string_view call, BustKind kind, uint64_t pick);

// A contest as real ones are: the exchange of its kind (a CQ zone, an ITU
// zone, a serial number, a state or province from some stations and the
// power from the rest), a few zones dominating a band at a time; calls of
// popular prefixes, so that a call has a few others one edit away (the
// median about 3); runs of 60 to 150 QSOs an hour; pairs of logs that
// mostly meet once or twice; clocks 84 % right, 10 % off by 1 to 3
// minutes, 4 % by 11 to 25 and 2 % by an hour. The cross-check's codes are
// as it leaves them: a QSO found in both logs "_OK_" on both sides, a QSO
// with a station that sent no log "????", a line naming a log that does not
// hold it "NIL_". The records: the contacts one side logged busted (the
// call by the mode's errors, the exchange, both), the contacts logged right
// by clocks far apart, and contacts the correspondent never logged.
enum class ExchangeKind { CqZone, ItuZone, Serial, StateOrPower };
std::string_view ExchangeKindName(ExchangeKind kind);

struct RealisticContestOptions {
    ExchangeKind exchange = ExchangeKind::CqZone;
    ContestModes modes = ContestModes::Cw;
    int logs = 150;
    int others = 3000;       // stations that sent no log
    int records = 400;
    uint64_t seed = 1;
};

BustedContest WriteRealisticContest(const std::string& folder, const RealisticContestOptions& options);

// The calls of `count` stations of a realistic contest, all different.
std::vector<std::string> RealisticCalls(size_t count, uint64_t seed);

} // namespace contest
