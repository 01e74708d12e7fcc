#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Where a NIL record stands among the records of its log: the window tells
// the operator how far the walk has come through the log being scanned.
namespace review {

struct RecordPlace {
    size_t ordinal = 0; // from 1; 0 when the line is no NIL record
    size_t total = 0;   // the NIL records of the log
};

// The places of the records of one log's lines, counted once per log.
class RecordPlaces {
public:
    // `lines`: those of the log at `path`; `line` from 1, as the journal
    // numbers a record's line.
    RecordPlace Of(const std::string& path, const std::vector<std::string>& lines, size_t line);

private:
    std::string path_;
    size_t size_ = 0;
    std::vector<size_t> nilLines_; // from 1, ascending
};

} // namespace review
