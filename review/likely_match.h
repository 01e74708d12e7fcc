#pragma once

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

// The kinds of mode whose errors differ.
enum class ModeClass { Cw, Phone, Rtty, Other };
// CW; PH, SSB, USB, LSB, FM, AM; RY, RTTY and the digital modes; the rest.
ModeClass ClassOfMode(std::string_view mode);

// How a logged text (a call, an exchange) differs from the true one.
enum class Difference {
    Equal,
    Morse,   // Morse-similar characters (one element more, less or other)
    Spacing, // letters split or joined: the same Morse elements
    Sound,   // sound-alike letters
    Shift,   // letters printed as figures or figures as letters
    ZeroO,   // zero and the letter O swapped
    Edit,    // plain edits: changed, added, left out, neighbours swapped
    Far,
};
struct Likeness {
    Difference kind = Difference::Far;
    int edits = 0;
    int cost = 99; // in half edits: 1 for an edit the mode makes likely, 2 for a plain one
};
// Letter case ignored; no allocation. Empty texts are far from anything.
Likeness CompareTexts(std::string_view logged, std::string_view truth, ModeClass mode);

// True when `a` and `b` are at most one plain edit apart, letter case ignored.
bool IsNearCall(std::string_view a, std::string_view b);

// The correspondent's clock against the checked log's, in minutes, from the
// two stations' other QSOs with each other (same band and mode): the
// difference most of them agree on within two minutes, then the median of
// the differences to their counterparts nearest in time to it. Known when
// at least two agree.
struct ClockOffset {
    bool known = false;
    int minutes = 0;
    int pairs = 0; // the checked log's other QSOs with the correspondent
};
// `record`: the NIL record (its own and worked call name the pair);
// `checked`: the lines of the log holding it; `shown`: the correspondent's.
ClockOffset FindClockOffset(std::string_view record, std::span<const std::string_view> checked,
                            std::span<const std::string_view> shown);
ClockOffset FindClockOffset(std::string_view record, const std::vector<std::string>& checked,
                            const std::vector<std::string>& shown);
ClockOffset FindClockOffset(std::string_view record, const std::vector<std::string>& checked,
                            const LineSequence& shown);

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
    ClockOffset offset;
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

// The lines of the log being scanned, read again for the clock offset and
// kept while that log is scanned. Empty when it cannot be read.
class CheckedLogLines {
public:
    // The lines of the log state.CheckedLog holds: read from its file the
    // first time they are asked for that log, the kept ones after.
    const std::vector<std::string>& ReadFor(const ReviewState& state);

private:
    std::string path_;
    std::vector<std::string> lines_;
};

// The marks of the shown record among the shown lines, its clock offset
// taken from the checked log.
LikelyMatches MarkShownLikelyMatches(const ReviewState& state, const LineSequence& shown,
                                     CheckedLogLines& checked);

} // namespace review
