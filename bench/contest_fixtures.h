#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The contest folders the benchmarks run on, written once per run by the
// synthetic contest generator.
namespace bench {

// Logs with no NIL record: what a walk reads through without stopping.
struct ScanFolder {
    std::string folder;
    std::vector<std::string> logs; // full paths, in file-list order
    size_t lines = 0;              // all lines of all logs
    size_t bytes = 0;
};
ScanFolder MakeScanFolder(const std::string& folder, int logs, int qsosPerLog);

// One short log whose only NIL record names a station whose log has exactly
// `correspondentLines` lines. The record is at the minute of that log's last
// QSO, so the positioning goes through the whole log, as it does for the
// last records of a contest, and selects that QSO, the match. The match
// names a busted call whose missed list holds the correspondent alone.
struct RecordFolder {
    std::string folder;
    std::string recordLog;
    std::string correspondentLog;
    size_t correspondentLines = 0;
    size_t correspondentBytes = 0;
    int selected = -1;          // the entry the search selects (0-based)
    std::string missedList;     // the missed list a Change on it edits
    std::vector<std::string> missedEntries;
};
RecordFolder MakeRecordFolder(const std::string& folder, size_t correspondentLines);

} // namespace bench
