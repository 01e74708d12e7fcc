#pragma once

#include "tools/bust_kinds.h"
#include "tools/cabrillo_log.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The contest generator: folders of annotated logs of any size for the
// benchmarks, the stress tests and the quality bench, the same bytes for the
// same options and seed on every platform. One entry, GenerateContest, and
// one set of options; the contests the tools, the benchmarks and the tests
// use are presets of it (WriteContest below, WriteBustedContest and
// WriteRealisticContest in busted_contest.h).
//
// Who works whom is the contest's population. Each population is a sequence
// of named steps drawing from one SplitMix64 in turn, so the order of its
// steps is part of the bytes it writes; the options a population does not
// read are named with it.
namespace contest {

enum class Population {
    // A round robin: in round r every station works one other station (a
    // station without a partner in that round works a station that sent no
    // log), both at the same minute, so log X's QSO r is line
    // header + r + 1 of X's log and its partner's QSO r sits on the same
    // line of the partner's log. A chosen share of these contacts is busted:
    // one side logged the other correctly (annotated "NIL_", the record), the
    // other side logged a busted call (annotated "????", the match), and the
    // missed list of that busted call holds the busting station. All other
    // lines are "_OK_". Every clock is right; serial numbers; CW and phone by
    // turns of the bands. Reads all options but `modes`, `exchange`,
    // `others` and `records`.
    RoundRobin,
    // Calls of many shapes drawn at random, contacts at random minutes on
    // 3.5 to 21 MHz, each log's clock right, a few minutes off, drifting past
    // ten or an hour off; serial numbers; records busted by the errors of
    // their mode (BustKind). Reads `logs`, `qsosPerLog`, `others`,
    // `records`, `modes`, `contest` and `seed`.
    Drawn,
    // A contest as real ones are (WriteRealisticContest in
    // busted_contest.h). Reads `logs`, `others`, `records`, `modes`,
    // `exchange`, `contest` and `seed`.
    Realistic,
};

enum class Bands {
    Low,   // 3.5 and 7 MHz: four-digit kHz
    High,  // 14 and 21 MHz: five-digit kHz
    Vhf,   // 144 and 432 band designators
    Mixed, // all six bands in turn
};

enum class FileNames {
    LowerCbr, // q1aa.cbr
    Mixed,    // mostly .cbr, every third log .log, every seventh name upper case
};

struct GeneratorOptions {
    Population population = Population::RoundRobin;
    int logs = 10;            // stations that sent a log
    int qsosPerLog = 200;     // QSO lines in every log (Drawn: about)
    int others = 3000;        // stations that sent no log (Drawn, Realistic)
    // RoundRobin: share of all QSO lines that are NIL records, 0 .. 0.5;
    // each record comes with its busted match in the correspondent's log.
    // The count is round(nilShare * logs * qsosPerLog), fewer only when a
    // pair of stations would need more distinct busted calls than exist.
    double nilShare = 0.01;
    int records = 300;        // NIL records planted (Drawn, Realistic)
    ContestModes modes = ContestModes::Cw;
    ExchangeKind exchange = ExchangeKind::Serial; // Realistic; the others send serials
    uint64_t seed = 1;
    Bands bands = Bands::Low;
    LineStyle style;          // frequency layout and column alignment
    double portableShare = 0; // share of stations signing "/P" (file q1aa_p.cbr)
    FileNames fileNames = FileNames::LowerCbr;
    std::string contest = "QUELLNOR-SYNTHETIC";
    int year = 2024;
    int month = 8;
    int firstDay = 3;         // the contest runs from 1200 of this day to 1159 of the next
};

// One NIL record and where the operator finds its match.
struct NilCase {
    std::string recordLog;        // file name of the log holding the record
    size_t recordLine = 0;        // 1-based
    std::string record;           // the record's text
    std::string correspondentLog; // file name of the correspondent's log
    size_t matchLine = 0;         // 1-based line of the busted QSO there
    std::string correspondentCall;
    std::string bustedCall;       // the call written in the match
    std::string missedList;       // "missed/<busted>.err", which holds the correspondent
};

// A planted NIL record with its truth (Drawn, Realistic).
struct BustedRecord {
    BustKind kind = BustKind::Typo;
    std::string recordLog;        // file name
    size_t recordRow = 0;         // 0-based line of the record in its log
    std::string record;
    std::string correspondentLog; // file name
    int truthRow = -1;            // 0-based line of the true row there, -1 for none
    std::string truthCall;        // the call the correspondent logged
};

struct GeneratedContest {
    std::vector<std::string> logFiles; // RoundRobin: in walk order (names ordered ignoring case)
    // The rest RoundRobin's alone:
    std::vector<std::string> calls;    // station of each entry of logFiles
    std::vector<NilCase> nils;         // in walk order
    std::vector<std::string> missedLists; // "missed/x.err", ordered
    size_t qsoLines = 0;
    size_t totalLines = 0;             // all lines of all logs
    // Drawn and Realistic: every planted record and its truth.
    std::vector<BustedRecord> records;
};

// Writes the contest into `folder` (made if missing; files of the same names
// are replaced). Throws std::invalid_argument for options the population
// cannot make and std::runtime_error when a file cannot be written.
GeneratedContest GenerateContest(const std::string& folder, const GeneratorOptions& options);

// --- The round robin, the options' defaults -----------------------------------

// The benchmarks' and the stress tests' contests: GeneratorOptions as they
// are, the round robin of 10 logs of 200 QSOs unless told.
using ContestOptions = GeneratorOptions;
inline GeneratedContest WriteContest(const std::string& folder, const ContestOptions& options)
{
    return GenerateContest(folder, options);
}

// Call of station `index` (0-based): Q1AA, Q2AA, ... Q9AA, Q1AB, ...; three
// suffix letters once two run out. Only the letters A to W occur.
std::string StationCall(size_t index);
// A station that sent no log: Q0 and letters; never a StationCall.
std::string NonLogCall(size_t index);
// The distinct busted forms of a call: one suffix letter turned into X, Y or
// Z, or X, Y or Z added; never a StationCall nor a NonLogCall.
std::vector<std::string> BustedCalls(std::string_view call);

// --- The record step ----------------------------------------------------------

// One big log of exactly `lines` lines, header and END-OF-LOG: included,
// whose QSOs are with stations that sent no log, spread over the two days;
// one QSO, at `matchAt` of the way through, names `matchCall` and is
// annotated "????".
struct BigLogOptions {
    std::string call = "Q2BB";
    size_t lines = 20000;     // at least 3
    std::string matchCall = "Q1AX";
    double matchAt = 0.9;     // 0 = first QSO, 1 = last QSO
    uint64_t seed = 1;
    Bands bands = Bands::Low;
    LineStyle style;
    std::string contest = "QUELLNOR-SYNTHETIC";
    int year = 2024;
    int month = 8;
    int firstDay = 3;
};

struct BigLog {
    size_t matchLine = 0;   // 1-based
    std::string matchText;
    int day = 0;            // day of the month and minute of the day of the match
    int minute = 0;
};

BigLog WriteBigLog(const std::string& path, const BigLogOptions& options);

// A folder for one record step: 'q1aa.cbr', a short log of Q1AA whose only
// NIL record (its second-to-last line) names Q2BB at the minute of the match;
// 'q2bb.cbr', Q2BB's big log, which holds the match under the busted call
// Q1AX; and 'missed/q1ax.err' holding Q2BB.
struct RecordStep {
    std::string recordLog = "q1aa.cbr";
    size_t recordLine = 0;
    std::string record;
    std::string correspondentLog = "q2bb.cbr";
    size_t matchLine = 0;
    std::string missedList = "missed/q1ax.err";
};

RecordStep WriteRecordStepFolder(const std::string& folder, const BigLogOptions& correspondent);

} // namespace contest
