#pragma once

#include "review/journal.h"

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The state of a folder's review, from its logs and its journal: per log
// and in total, the NIL records the walk stops at, how many the journal has
// changed (by code) and passed, how many are still open, and the changed
// records themselves. What the sponsor takes into the entrants' reports.
namespace review {

struct LogTally {
    std::string log; // file name; "total" for the sum
    size_t records = 0;
    size_t changed = 0;
    size_t passed = 0;
    size_t leftNil = 0;
    size_t open = 0;
    std::map<std::string, size_t> changedByCode;
};

struct ChangedRecord {
    std::string log;
    size_t line = 0;
    std::string record;
    Decision decision;
};

struct ReviewReport {
    std::vector<LogTally> logs; // in the walk's order
    LogTally total;
    std::vector<ChangedRecord> changed; // in the walk's order
    bool hasJournal = false;
    size_t journalRows = 0;
    std::vector<size_t> damagedLines;
};

// Raised for a journal file that is not a journal of this program.
class NotAJournal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the folder's logs, as the walk takes them, and its journal. Raises
// platform::IoError for a folder or a log that cannot be read and
// NotAJournal for a foreign journal file, and for a journal that is no
// ordinary file of the folder (JournalNotAFileText).
ReviewReport MakeReviewReport(const std::string& folder);

// The report as a table for people (UTF-8) and as CSV (one row per log and
// a total row; a column per review code of the choice list).
// Every text taken from the logs, the journal or the folder's name goes
// through TerminalSafe.
std::string FormatReviewReport(const ReviewReport& report, std::string_view folder);
std::string FormatReviewReportCsv(const ReviewReport& report);

// Text as a terminal may show it: every control byte (0x00 to 0x1F but the
// tab, and 0x7F) as \xNN, so that no byte of an entrant's log or of the
// journal can move the cursor, change colours or send the terminal a command.
std::string TerminalSafe(std::string_view text);

} // namespace review
