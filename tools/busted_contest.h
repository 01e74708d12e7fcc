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
};
inline constexpr int kBustKinds = 13;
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

} // namespace contest
