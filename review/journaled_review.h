#pragma once

#include "review/change_undo.h"
#include "review/journal.h"
#include "review/messages.h"
#include "review/review_state.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A review with its journal. The main window sends every operation of a
// review through one JournaledReview, which runs the operation as always and
// writes the journal's rows around it:
//
//   Start               Start(state, view)     reads the folder's journal:
//                       damaged rows reported, each Change cut short offered
//                       to be finished, then the walk begins
//   Next NIL_ (F3)      NextNil(state, view)   a record left without a Change
//                       is journaled as passed
//   Shift+F3            ResumeNextNil(state, view): Next NIL_, then on past
//                       every record the journal has decided
//   Change              Change(state, view)    begun row, the Change, end row;
//                       with NoteNextChange's note in both rows
//   Ctrl+N              LeftNil(note)          the shown record kept as a NIL:
//                       a "left NIL" row with the note
//   Ctrl+Z              Undo(state, view)      undo row for the Change taken back
//
// With JournalShownRecords on, each record a step shows is journaled once as
// a shown row of this instance, and Shift+F3 also passes over a record that
// another instance on the folder shows now (JournalBook::ShownElsewhere),
// reading the rows other instances have added since its last look.
//
// When the journal cannot be written the review goes on as always, and an
// information box says so once per Start. The journal is never rewritten.
namespace review {

struct RecordOffset;

// What the last Change or undo did, for the window to tell; none once a
// walk step has run since.
struct EditOutcome {
    bool undo = false;
    std::string log;    // the changed log's file name
    size_t line = 0;    // the changed line, from 1; 0 when not known
    std::string code;   // the code the line was given (for undo: given back)
    std::string call;   // the shown log's call, as the missed list holds it
    std::string missed; // "missed/q1ab.err"
    MissedListOutcome missedOutcome = MissedListOutcome::NotReached;
    std::optional<size_t> callsLeft; // entries the missed list still holds
    bool logRewritten = false;
    std::string error;  // empty when it ended well
};

class JournaledReview {
public:
    void Start(ReviewState& state, const ViewSurfaces& view);
    void NextNil(ReviewState& state, const ViewSurfaces& view);
    void ResumeNextNil(ReviewState& state, const ViewSurfaces& view);
    void Change(ReviewState& state, const ViewSurfaces& view);
    // The note (code page 1250) the next Change journals; the Change takes
    // it, also when it fails.
    void NoteNextChange(std::string note) { nextNote_ = std::move(note); }
    // Journals the shown record as left NIL, with `note` (code page 1250,
    // may be empty); nothing when no record is shown. The record counts as
    // decided from then on.
    void LeftNil(const ViewSurfaces& view, std::string_view note);
    void Undo(ReviewState& state, const ViewSurfaces& view);
    // Shows the record at `line` of the file list's entry `fileIndex` as the
    // walk would stop at it (review/record_jump.h), set at its line by `at`
    // where the log is unchanged; nothing is journaled.
    void ShowRecordAt(ReviewState& state, const ViewSurfaces& view, int fileIndex, size_t line,
                      const RecordOffset* at = nullptr);
    bool CanUndo() const { return undo_.CanUndo(); }
    // Whether the records shown are journaled as shown rows; off unless
    // asked for.
    void JournalShownRecords(bool on) { journalShown_ = on; }
    // Drops the Changes waiting to be taken back, as every walk step does.
    void ForgetUndo();

    // The record shown in the top line, as the journal names it; none when
    // the top line holds no record of the walk.
    struct ShownRecord {
        std::string folder;
        std::string log;
        size_t line = 0;
        std::string record;
    };
    const std::optional<ShownRecord>& Shown() const { return shown_; }
    // The journal's decision on the shown record; none while it is open.
    std::optional<Decision> ShownDecision() const;
    // Entries of the log list (from 0) that the shown record's Changes
    // re-marked, while the list shows the log they were made in.
    std::vector<int> SettledRows(const ReviewState& state) const;

    const JournalBook& Book() const { return book_; }

    using EditOutcome = review::EditOutcome;
    const std::optional<EditOutcome>& LastEdit() const { return lastEdit_; }

    // Test seam: called with "begun" once a Change's begun row is on disk,
    // and with "ended" once the Change has ended, before its end row.
    std::function<void(std::string_view step)> onChangeStep;

private:
    class ChangeRows;

    // The journal of the folder, read when the walk reaches another folder.
    JournalBook::Loaded Load(const std::string& folder);
    void Capture(const ReviewState& state, const ViewSurfaces& view);
    // Runs a step of the walk; the shown record follows it, also when it fails.
    void Walk(ReviewState& state, const ViewSurfaces& view, const std::function<void()>& step);
    void JournalPassed();
    struct FinishPlan;
    // The Changes cut short of the journal: those naming files the walk
    // would not touch listed in one box and not acted on, the others
    // finished or left as the operator says, one by one or all at once.
    void FinishOpenChanges(const ViewSurfaces& view);
    FinishPlan PlanFinish(const JournalRow& begun) const;
    // Finishes or leaves one and journals it; the error that stopped it,
    // empty when none did.
    std::string FinishOne(const OpenChange& open, const FinishPlan& plan, bool finish);
    // Whether the journal has decided the record the walk's reader is at.
    bool DecidedAtReader(const ReviewState& state);
    // Appends a row to the shown record's folder journal and takes it into
    // the book; a journal that cannot be written is noted for the box. With
    // `refuseWhenHeld`, a journal that another program holds locked raises
    // its error instead, and the row is not taken.
    void Append(const std::string& folder, const JournalRow& row, bool refuseWhenHeld = false);
    void ReportUnwritable(const ViewSurfaces& view);
    JournalRow NewRow(std::string_view event) const;

    ChangeUndo undo_;
    JournalBook book_;
    std::string folder_;      // whose journal the book holds
    bool loaded_ = false;
    bool writable_ = true;    // false for a file that is not a journal
    std::string nextNote_;
    bool journalShown_ = false;
    // The journal file as the other instances also write it, followed by
    // its new rows only: who shows what now.
    JournalBook followed_;
    std::string followedFolder_;
    std::uint64_t followedBytes_ = 0;
    void FollowFile();
    bool withNote_ = true;    // false for a journal of the old shape, without the note column
    bool notAFile_ = false;   // a link, a folder or a FIFO in the journal's place
    std::string writeError_;  // the first failed append since Start
    bool writeErrorShown_ = false;
    // Rows the file could not take, with their folder: the book keeps them
    // for the program's run.
    std::vector<std::pair<std::string, JournalRow>> unwritten_;

    std::optional<ShownRecord> shown_;
    bool changedSinceShown_ = false;
    std::optional<EditOutcome> lastEdit_;

    // The journaled Changes that undo can still take back, oldest first,
    // in step with the undo history.
    std::vector<JournalRow> undoable_;
    size_t changes_ = 0; // Changes begun by this program, for their ids
};

} // namespace review
