#pragma once

#include "review/nil_records.h"

#include <string>
#include <string_view>

// Every NIL record of a folder with its state, for the sponsor: as a text
// table for people (UTF-8) and as CSV (RFC 4180, UTF-8, a header row).
namespace review {

// One line a record: log, line, time, own call, worked call, band, mode and
// the state as the records window words it; the count of open records
// first.
std::string FormatRecordsReport(const NilRecords& records, std::string_view folder);
// The columns log, line, time, own call, worked call, band, mode, state
// (open, changed, passed), code, by, on (the journal's time), correspondent
// log, changed line, record.
std::string FormatRecordsReportCsv(const NilRecords& records);

} // namespace review
