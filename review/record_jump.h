#pragma once

#include "review/nil_records.h"
#include "review/review_state.h"

#include <cstddef>

namespace review {

// Shows the NIL record at `line` (from 1) of the file list's entry
// `fileIndex` as the walk shows it when it stops there: the folder window's
// folder, the log opened in CheckedLog and read up to the record, then
// FindNextNil, so that the top line, the correspondent's log and its
// positioning are the walk's, and Next NIL_ goes on from the record. When
// the log no longer holds a record at that line, the search goes on to the
// next record as Next NIL_ would. "No source directory set!" while the
// folder window's path text is empty.
//
// With `at` (where the records pass found the record's line, and the log as
// it read it), a log that is still that file, unchanged, is not read from
// its first line: CheckedLog is set at the record's line, in the log it
// holds open already when that is the record's log, unchanged since it was
// opened. A log changed since the pass is read from its first line.
void ShowRecordAt(ReviewState& state, const ViewSurfaces& view, int fileIndex, size_t line,
                  const RecordOffset* at = nullptr);

} // namespace review
