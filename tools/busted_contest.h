#pragma once

#include "tools/contest_generator.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The busted contests of the one contest generator (contest_generator.h) by
// their presets: contests whose NIL records come from the errors operators
// make, with the truth kept, for measuring how well likely matches find the
// true row.
namespace contest {

// Population::Drawn: calls of many shapes, each log's clock right, drifting
// or an hour off, serial numbers as exchanges, stations meeting several
// times on several bands.
struct BustedContestOptions {
    ContestModes modes = ContestModes::Cw;
    int logs = 40;
    int qsosPerLog = 500;
    int records = 300;
    uint64_t seed = 1;
};

struct BustedContest {
    std::vector<std::string> logFiles;
    std::vector<BustedRecord> records;
};

// The options of the preset, as the generator takes them.
GeneratorOptions BustedPreset(const BustedContestOptions& options);
// Writes the logs into `folder` (made if missing).
BustedContest WriteBustedContest(const std::string& folder, const BustedContestOptions& options);

// Population::Realistic. A contest as real ones are: the exchange of its kind (a CQ zone, an ITU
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
struct RealisticContestOptions {
    ExchangeKind exchange = ExchangeKind::CqZone;
    ContestModes modes = ContestModes::Cw;
    int logs = 150;
    int others = 3000;       // stations that sent no log
    int records = 400;
    uint64_t seed = 1;
};

GeneratorOptions RealisticPreset(const RealisticContestOptions& options);
BustedContest WriteRealisticContest(const std::string& folder, const RealisticContestOptions& options);

// The calls of `count` stations of a realistic contest, all different.
std::vector<std::string> RealisticCalls(size_t count, uint64_t seed);

} // namespace contest
