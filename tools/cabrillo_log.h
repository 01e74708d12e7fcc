#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// An annotated Cabrillo 3.0 log as the cross-check leaves it, and how it is
// written: header, QSO lines with the review marker and code, END-OF-LOG:,
// every line ended by CR LF. Shared by all the contest generators: the
// sample contest, the synthetic contests and the busted contests.
namespace contest {

class SplitMix64;

enum class Mode { CW, SSB, RY };

// The codes the cross-check leaves after the review marker.
inline constexpr std::string_view kOk = "_OK_";        // confirmed by the other log
inline constexpr std::string_view kNil = "NIL_";       // not in the log of the worked station
inline constexpr std::string_view kUnmatched = "????"; // no log of the worked call, or no match in it
inline constexpr std::string_view kDupe = "DUPE";      // worked before on the same band and mode
inline constexpr std::string_view kExchangeError = "ERR_";
inline constexpr std::string_view kReportError = "RPRT";

// The report a station sends and gets: "599" on CW and RTTY, "59" on phone.
inline std::string ReportOf(Mode mode) { return mode == Mode::SSB ? "59" : "599"; }

// How the frequency field opens a QSO line. Both keep the frequency under
// the characters 7 to 11 that the program's field rules depend on.
enum class FrequencyLayout {
    RightAligned, // 'QSO:  3510 CW', 'QSO: 14010 CW', 'QSO:   144 CW' (five columns)
    SingleBlank,  // 'QSO: 3510 CW', 'QSO: 14010 CW', 'QSO: 144 CW' (needs 3 digits or more)
};

struct LineStyle {
    FrequencyLayout frequency = FrequencyLayout::RightAligned;
    // Calls padded to 13 columns and exchanges to 4, as many loggers write
    // them; otherwise one blank between fields.
    bool alignedColumns = true;
};

struct Qso {
    int khz = 3510;          // or a band designator such as 144
    Mode mode = Mode::CW;
    int day = 1;             // day of the month
    int minute = 0;          // minute of the day, 0 .. 1439
    std::string ownCall;
    std::string sentRst;
    std::string sentExchange;
    std::string workedCall;
    std::string receivedRst;
    std::string receivedExchange;
    std::string code{kOk};     // review code after the marker

    int When() const { return day * 1440 + minute; }
    // Puts the QSO `minutes` after 0000 of day `firstDay` of the month.
    void PlaceAt(int firstDay, int minutes)
    {
        day = firstDay + minutes / 1440;
        minute = minutes % 1440;
    }
};

struct StationHeader {
    std::string call;
    std::string location;
    std::string categoryOperator = "SINGLE-OP";
    std::string categoryAssisted = "NON-ASSISTED";
    std::string categoryBand = "ALL";
    std::string categoryMode = "MIXED";
    std::string categoryPower = "LOW";
    std::string categoryStation = "FIXED";
    std::string categoryTransmitter = "ONE";
    long claimedScore = 0;
    std::string club;
    std::string operators;
    std::string name;
    std::vector<std::string> address; // one ADDRESS: line each
    std::string city;
    std::string postalCode;
    std::string country;
    std::string email;
    std::string createdBy = "QLOG-CONTEST 2.4";
    std::vector<std::string> soapbox; // one SOAPBOX: line each; the last header lines
};

struct LogFile {
    std::string fileName;     // bare name in the contest folder
    std::string contest;      // CONTEST: value
    int year = 2024;
    int month = 8;
    StationHeader station;
    LineStyle style;
    std::vector<Qso> qsos;
};

// 'Q5EE/P' -> 'q5ee_p': lower case, "\" and "/" as "_"; the name under which
// a station's log and missed list are found.
std::string FileNameOfCall(std::string_view call);
// The entry that stands for a station in a missed list: its file-name form,
// upper case ('Q5EE_P'), which is what a Change compares entries with.
std::string MissedEntryOfCall(std::string_view call);
// "missed/<file-name form>.err"
std::string MissedListName(std::string_view call);

// The shape of the calls of stations drawn at random: Q, a second prefix
// letter at `prefixLetter`, a figure, and a suffix of one letter at
// `oneLetter`, else of two at `twoLetters`, else of three. A chance of 0
// draws nothing from the generator.
struct CallShape {
    double prefixLetter = 0;
    double oneLetter = 0;
    double twoLetters = 0.7;
};
std::string DrawCall(SplitMix64& rng, const CallShape& shape);

std::string FormatDate(int year, int month, int day);
std::string FormatTime(int minute);
// A serial number as sent: three digits at least ('007', '1234').
std::string FormatSerial(int number);
// One QSO line: 'QSO:  3510 CW 2024-08-03 1204 Q1AA 599 001 Q2BB 599 003 ###  _OK_'.
std::string FormatQso(const Qso& qso, int year, int month, const LineStyle& style);
// The header lines, START-OF-LOG: first, SOAPBOX: last.
std::vector<std::string> HeaderLines(const LogFile& log);
// Header, QSO lines, END-OF-LOG:.
std::vector<std::string> LogLines(const LogFile& log);
// 1-based line of QSO `index` in LogLines(log).
size_t LineOfQso(const LogFile& log, size_t index);

// Writes the lines, each followed by CR LF, creating or replacing the file.
// Throws std::runtime_error when the file cannot be written.
void WriteCrLfFile(const std::string& path, const std::vector<std::string>& lines);
void WriteLog(const std::string& folder, const LogFile& log);
// Writes `text` as it is, creating or replacing the file. Throws
// std::runtime_error when the file cannot be written.
void WriteTextFile(const std::string& path, std::string_view text);
// Makes the folder and its parents; no error when it exists.
void MakeFolders(const std::string& path);

// Frequencies of a few bands, in the plan of the fictional contests.
struct Band {
    int cwLow, cwHigh, ssbLow, ssbHigh; // kHz; a designator band has all four equal
};
inline constexpr Band kBand160m{1810, 1840, 1840, 1900};
inline constexpr Band kBand80m{3505, 3560, 3700, 3775};
inline constexpr Band kBand40m{7005, 7035, 7060, 7150};
inline constexpr Band kBand20m{14005, 14060, 14150, 14300};
inline constexpr Band kBand15m{21005, 21070, 21200, 21400};
inline constexpr Band kBand10m{28005, 28070, 28400, 28600};
inline constexpr Band kBand2m{144, 144, 144, 144};
inline constexpr Band kBand70cm{432, 432, 432, 432};

// Logs in the order the walk meets them: names ordered ignoring case, ties
// kept as given.
bool WalkBefore(std::string_view a, std::string_view b);

// Writes each missed list ("missed/x.err" relative to `folder`, its entries
// one a line).
void WriteMissedLists(const std::string& folder,
                      const std::vector<std::pair<std::string, std::vector<std::string>>>& lists);

} // namespace contest
