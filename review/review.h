#pragma once

#include "review/change_record.h"
#include "review/messages.h"
#include "review/review_state.h"

// The operations of a review run. Each runs to its end on the calling
// (user-interface) thread; failures are raised as platform::IoError or
// platform::ListIndexError and are for the caller's error handler to show.
namespace review {

// `text` with its first `field` (such as "%s") replaced by `value`; the text
// as it is when it holds no such field.
std::string FillIn(std::string_view text, std::string_view field, std::string_view value);

// Start: begins the walk over the folder window's file list.
void Start(ReviewState& state, const ViewSurfaces& view);
// Next NIL_: goes on to the next NIL record.
void NextNil(ReviewState& state, const ViewSurfaces& view);
// Opens the next entry of the file list that names a log, or reports
// completion when none is left.
void OpenNextLog(ReviewState& state, const ViewSurfaces& view);
// Reads on to the next NIL record and shows it with its correspondent log.
void FindNextNil(ReviewState& state, const ViewSurfaces& view);

// Where a search for the next NIL record ended.
enum class SearchEnd {
    Record,   // at a record, not shown yet: CurrentLine holds it, upper-cased
    Returned, // the step is over: completion reported, or a log boundary
              // before the first record of a run is shown
    Stopped,  // stopped by the operator at a log boundary; CurrentLine is empty
};
// FindNextNil's reading, without showing the record it reaches.
SearchEnd SeekNextNil(ReviewState& state, const ViewSurfaces& view);
// The correspondent's log of `call` (a file name made from the worked call)
// in `folder`: ".cbr" preferred, else ".log" whether it exists or not;
// names are found ignoring letter case.
std::string CorrespondentLog(platform::FolderNames& names, const std::string& folder, const std::string& call);
// Shows the record SeekNextNil reached: the top line, the correspondent's
// log read into the log list and positioned.
void ShowNilRecord(ReviewState& state, const ViewSurfaces& view);
// Change: re-marks the selected QSO of the shown log with the chosen code,
// rewrites that log and corrects the missed list.
void ChangeDescription(ReviewState& state, const ViewSurfaces& view);
// The same, filling `record` as it goes (also when it fails part way) and
// telling `observer`, when there is one, as the files are about to be
// written and once they are.
void ChangeDescription(ReviewState& state, const ViewSurfaces& view, ChangeRecord& record,
                       ChangeObserver* observer);

// True when a file-list entry names a log: ".cbr" or ".log" anywhere in its
// lower-cased name.
bool NamesLog(std::string_view entry);

// The missed list of `call` in the folder's `missed` subfolder.
std::string MissedListPath(std::string_view folder, std::string_view call);
// The missed list of `call` beside the log the log list shows (ShownLog):
// the list Change corrects.
std::string ShownMissedListPath(const ReviewState& state, std::string_view call);

} // namespace review
