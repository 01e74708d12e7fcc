#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The engine's texts the operator reads in its boxes, byte for byte as they
// are shown, with their captions. The window's own words are in
// windows/window_text.h.
namespace review {

struct JournalRow;

// Next NIL_ and Change.
inline constexpr std::string_view kNoSourceDirectory = "No source directory set!";
inline constexpr std::string_view kAllFilesChecked = "All files checked!";
inline constexpr std::string_view kAllFilesCheckedCaption = "Informacja";
inline constexpr std::string_view kNoReviewMarker = "The selected line has no review marker.";
// Change's error dialogs when the shown log is no longer the file the list
// was read from; %s is the log's name.
inline constexpr std::string_view kShownLogChanged =
    "The log %s was changed by another program since it was shown; it has been read again.";
inline constexpr std::string_view kShownLogGone =
    "The log %s was moved or deleted by another program since it was shown; nothing was written.";

// Undo. The error dialog's text when a file has been changed since the Change.
inline constexpr std::string_view kUndoRefused =
    "The log or the missed list was changed by another program; the change cannot be undone.";

// The information box after a Change whose undo copy could not be kept
// (%s: the file's name; %e: the error).
inline constexpr std::string_view kNoUndoCaption = "Informacja";
inline constexpr std::string_view kNoUndoMemory =
    "Not enough memory to keep the undo copy of %s; this Change and those before it cannot be undone.";
inline constexpr std::string_view kNoUndoCopy =
    "The undo copy of %s could not be kept (%e); this Change and those before it cannot be undone.";

// The journal's boxes: their captions, and their texts.
inline constexpr std::string_view kJournalCaption = "Quellnor";
inline constexpr std::string_view kOpenChangeCaption = "Change cut short";
// The buttons of the box for several Changes cut short, in its order.
inline constexpr std::string_view kFinishAllButton = "Finish all";
inline constexpr std::string_view kLeaveAllButton = "Leave all";
inline constexpr std::string_view kOneByOneButton = "One by one";

std::string JournalUnwritableText(std::string_view error);
std::string JournalNotOursText();
std::string JournalNotUsableText();
std::string JournalUnreadableText(std::string_view error);
std::string JournalDamagedText(const std::vector<size_t>& lines);

// The boxes of the Changes cut short that Start finds in the journal:
// those not acted on, each "line N: why"; the box for several of them;
// those "Finish all" could not finish, each "line N: error".
std::string OpenChangesNotActedOnText(const std::vector<std::string>& rows);
std::string ManyOpenChangesText(size_t count);
std::string OpenChangesNotFinishedText(const std::vector<std::string>& rows);
// The question for one Change cut short: `logState` what the correspondent's
// log holds at the changed line, `entries` how many entries of the missed
// list equal `call` (none: no list).
std::string OpenChangeQuestionText(const JournalRow& begun, std::string_view logState, std::optional<size_t> entries,
                                   std::string_view call);

// Why a Change cut short is not acted on: the files it names, `log` and
// `missed` (relative to the folder), are not what the walk itself touches.
enum class FinishRefusal { LogIsJournal, NotALog, NotAMissedList, MissedListIsJournal };
std::string FinishRefusalText(FinishRefusal why, std::string_view log, std::string_view missed);
// What a Change cut short left of the correspondent's log at its changed
// line `line`; `error` the text of the error that stopped the read.
enum class LeftLog { NotFound, NoSuchLine, Remarked, NotRemarked, ChangedSince, Unreadable };
std::string LeftLogText(LeftLog state, size_t line, std::string_view error);
// The error of a Change cut short that cannot be finished: the log as it
// was left (`state`, a LeftLogText).
std::string LogNotFinishedText(std::string_view log, std::string_view state);

// A name as a box shows it: a control byte (a NUL, say) as \xNN, so that
// nothing of it is cut off or hidden.
std::string Visible(std::string_view name);
// A log line as a box shows it: a NUL, which would end the box's text, as
// \x00; the rest as the list shows it.
std::string VisibleLine(std::string_view line);

} // namespace review
