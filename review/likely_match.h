#pragma once

#include "review/clock_offset.h"
#include "review/mode_errors.h"
#include "review/review_state.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

// Likely matches: the rows of a correspondent log that may be the contact a
// NIL record stands for, logged there under a busted call or exchange, or by
// a clock that is off. Busts follow the mode (Morse-similar letters and
// spacing in CW, sound-alike letters on phone, lost shifts in RTTY), so the
// rows are scored by the errors the mode makes likely rather than by plain
// edits, and the window is centred on the pair's clock offset. The window
// marks the rows in the log list with their reasons; nothing the review does
// depends on them. Tables and figures: bench/README.md.
namespace review {

struct LikelyMatch {
    int row = -1;
    int penalty = 0; // lower is likelier
    bool best = false;
    std::string reason;
};
struct LikelyMatches {
    std::vector<LikelyMatch> marks; // in row order
    ClockOffset offset;
    const LikelyMatch* Best() const;
    std::vector<bool> Flags(size_t rows) const;
};

struct MarkOptions {
    // The pair's clock offset; when unknown, rows up to 90 minutes either
    // side are looked at too, for the call as sent or one likely edit.
    ClockOffset offset;
    // The folder's logs, when learnt: a row naming a call that nobody else
    // logged is likelier the busted copy than one naming a station many
    // logged. Not owned; none: that evidence is not used.
    const FolderClocks* folder = nullptr;
    // Plain edits for every mode and no exchange likeness: the one-edit rule
    // the mode-aware marks replace, kept for comparing them.
    bool oneEditRule = false;
};

// The marks of `record` (a NIL record line; letter case does not matter)
// among `lines`, one pass without allocation per line; none when the
// record's fields cannot be read.
LikelyMatches MarkLikelyMatches(std::string_view record, std::span<const std::string_view> lines,
                                const MarkOptions& options = {});
LikelyMatches MarkLikelyMatches(std::string_view record, const std::vector<std::string>& lines,
                                const MarkOptions& options = {});
LikelyMatches MarkLikelyMatches(std::string_view record, const LineSequence& lines,
                                const MarkOptions& options = {});
LikelyMatches MarkLikelyMatches(std::string_view record, const LineListSurface& lines,
                                const MarkOptions& options = {});

// One flag per entry, without a clock offset.
std::vector<bool> FindLikelyMatches(std::string_view record, const std::vector<std::string>& lines);
std::vector<bool> FindLikelyMatches(std::string_view record, const LineSequence& lines);
std::vector<bool> FindLikelyMatches(std::string_view record, const LineListSurface& lines);

// The record whose correspondent log the log list shows: the last record
// found (state.CurrentLine) when the log list holds that record's
// correspondent log, else the empty text.
std::string_view ShownRecord(const ReviewState& state);

// The offset of the record's pair: from the pair's other QSOs in `checked`
// and `shown`, else from the clocks of `folder`'s logs, learnt on first need
// and kept in `clocks`.
ClockOffset RecordClockOffset(std::string_view record, const std::vector<std::string>& checked,
                              const std::vector<std::string>& shown, const std::string& folder,
                              FolderClocks& clocks);
ClockOffset RecordClockOffset(std::string_view record, const std::vector<std::string>& checked,
                              const LineSequence& shown, const std::string& folder, FolderClocks& clocks);
// The marks of `record` among `shown` by that offset, as the window marks them.
LikelyMatches MarkRecordLikelyMatches(std::string_view record, const std::vector<std::string>& checked,
                                      const std::vector<std::string>& shown, const std::string& folder,
                                      FolderClocks& clocks);

// The lines of the log being scanned, read again for the clock offset and
// kept while that log is scanned (empty when it cannot be read), and the
// clocks of the review's folder, learnt when first needed.
class CheckedLogLines {
public:
    // The lines of the log state.CheckedLog holds: read from its file the
    // first time they are asked for that log, the kept ones after.
    const std::vector<std::string>& ReadFor(const ReviewState& state);
    FolderClocks& Clocks() { return clocks_; }

private:
    std::string path_;
    std::vector<std::string> lines_;
    FolderClocks clocks_;
};

// The marks of the shown record among the shown lines, its clock offset
// taken from the checked log, else from the folder's clocks.
LikelyMatches MarkShownLikelyMatches(const ReviewState& state, const LineSequence& shown,
                                     CheckedLogLines& checked);

} // namespace review
