// The review with its journal: rows written around the operations, the
// Changes cut short finished or left at Start, the walk that passes over
// decided records.

#include "review/journaled_review.h"

#include "platform/file_snapshot.h"
#include "platform/file_tail.h"
#include "platform/file_lock.h"
#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/line_block.h"
#include "platform/safe_rewrite.h"
#include "platform/text_file.h"
#include "platform/user_and_time.h"
#include "review/change_record.h"
#include "review/log_line.h"
#include "review/review.h"

#include <exception>

namespace review {

namespace {

using platform::FolderOf;

std::string BaseName(std::string_view path)
{
    return std::string(platform::NameOf(path));
}

// The missed list's path relative to the folder: "missed/" and its name as
// found on disk.
std::string RelativeMissed(std::string_view missedPath)
{
    return "missed/" + BaseName(platform::ResolvePath(missedPath));
}

// How many entries of a missed list equal `call`, letter case ignored;
// nothing when the list is not there or cannot be read.
std::optional<size_t> EntriesOf(const std::string& path, std::string_view call)
{
    try {
        if (!platform::FileExists(path))
            return std::nullopt;
        size_t count = 0;
        for (const std::string& entry : platform::ReadAllLines(path))
            count += platform::EqualsIgnoringAsciiCase(entry, call) ? 1 : 0;
        return count;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The entries a missed list holds, empty lines left out; nothing when the
// list is not there or cannot be read.
std::optional<size_t> EntriesLeft(const std::string& path)
{
    try {
        if (!platform::FileExists(path))
            return std::nullopt;
        size_t count = 0;
        for (const std::string& entry : platform::ReadAllLines(path))
            count += entry.empty() ? 0 : 1;
        return count;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The review code a re-marked line ends in: what follows its marker.
std::string CodeOf(std::string_view line)
{
    const size_t marker = line.find("### ");
    if (marker == std::string_view::npos)
        return {};
    return std::string(Trim(line.substr(marker + 4)));
}

std::string ErrorText(const std::exception& e)
{
    const std::string text = e.what();
    return text.empty() ? "error" : text;
}

} // namespace

JournalRow JournaledReview::NewRow(std::string_view event) const
{
    JournalRow row;
    row.time = JournalTimeNow();
    row.operatorName = OperatorName();
    row.host = HostName();
    row.event = event;
    if (shown_) {
        row.log = shown_->log;
        row.line = shown_->line;
        row.record = shown_->record;
    }
    return row;
}

JournalBook::Loaded JournaledReview::Load(const std::string& folder)
{
    // The logs' names are told apart as the folder tells them apart.
    book_.SetNamesIgnoreCase(!platform::FolderTellsCaseApart(folder));
    folder_ = folder;
    loaded_ = true;
    writable_ = true;
    withNote_ = true;
    notAFile_ = false;
    JournalBook::Loaded loaded;
    try {
        if (std::optional<std::string> bytes = ReadJournalBytes(folder))
            loaded = book_.Load(std::move(*bytes));
        writable_ = loaded.ours;
        withNote_ = loaded.withNote;
    } catch (const platform::NotOrdinaryFile&) {
        // Neither read nor appended: the review goes on without it.
        notAFile_ = true;
        writable_ = false;
    }
    for (const auto& [where, row] : unwritten_)
        if (where == folder)
            book_.Apply(row);
    return loaded;
}

void JournaledReview::Append(const std::string& folder, const JournalRow& row, bool refuseWhenHeld)
{
    if (!loaded_ || folder != folder_)
        Load(folder);
    if (writable_) {
        try {
            AppendJournalRow(folder, row, withNote_);
        } catch (const std::exception& e) {
            const auto* io = dynamic_cast<const platform::IoError*>(&e);
            if (refuseWhenHeld && io && io->code() == platform::kLockViolation)
                throw;
            if (writeError_.empty())
                writeError_ = ErrorText(e);
            unwritten_.emplace_back(folder, row);
        }
    } else {
        unwritten_.emplace_back(folder, row);
    }
    // The book follows what was done, also when the file could not take it.
    book_.Apply(row);
}

void JournaledReview::ReportUnwritable(const ViewSurfaces& view)
{
    if (writeError_.empty() || writeErrorShown_)
        return;
    writeErrorShown_ = true;
    view.messages->Information(JournalUnwritableText(writeError_), kJournalCaption);
}

void JournaledReview::ForgetUndo()
{
    undo_.Forget();
    undoable_.clear();
    lastEdit_.reset();
}

void JournaledReview::Capture(const ReviewState& state, const ViewSurfaces& view)
{
    std::optional<ShownRecord> now;
    if (!view.topLine->IsEmpty() && state.CheckedLog.IsOpen() && IsNilRecord(state.CurrentLine)) {
        const std::string& path = state.CheckedLog.Path();
        now = ShownRecord{FolderOf(path), BaseName(path), state.CheckedLog.LinesRead(), state.CurrentLine};
    }
    const bool same = now && shown_ && now->folder == shown_->folder && now->log == shown_->log
                   && now->line == shown_->line && now->record == shown_->record;
    if (!same)
        changedSinceShown_ = false;
    shown_ = std::move(now);
    if (shown_ && (!loaded_ || shown_->folder != folder_)) {
        try {
            Load(shown_->folder);
        } catch (const std::exception&) {
            book_.Clear();
        }
    }
    if (journalShown_ && shown_ && !same) {
        JournalRow row = NewRow(kEventShown);
        row.change = InstanceId();
        try {
            Append(shown_->folder, row);
        } catch (const std::exception&) {
            // Who shows what is a courtesy to the others: the walk goes on.
        }
    }
}

void JournaledReview::FollowFile()
{
    if (folder_.empty() || notAFile_ || !writable_)
        return;
    try {
        if (followedFolder_ != folder_) {
            followed_.SetNamesIgnoreCase(!platform::FolderTellsCaseApart(folder_));
            followedFolder_ = folder_;
            followedBytes_ = 0;
        }
        platform::FileTail tail = platform::ReadFileTail(JournalPath(folder_), followedBytes_);
        if (tail.size < followedBytes_) {
            // Replaced by a shorter file: read anew.
            followed_.Clear();
            followedBytes_ = 0;
            tail = platform::ReadFileTail(JournalPath(folder_), 0);
        }
        const size_t whole = WholeRows(tail.bytes);
        if (whole == 0)
            return;
        tail.bytes.resize(whole);
        const bool first = followedBytes_ == 0;
        if (followed_.Load(first ? std::move(tail.bytes) : JournalHeader() + tail.bytes).ours)
            followedBytes_ += whole;
    } catch (const std::exception&) {
        // Not readable now: tried again at the next Shift+F3.
    }
}

void JournaledReview::JournalPassed()
{
    // A record the journal has decided already stays as it was decided.
    if (!shown_ || changedSinceShown_ || ShownDecision())
        return;
    Append(shown_->folder, NewRow(kEventPassed));
}

std::optional<Decision> JournaledReview::ShownDecision() const
{
    if (!shown_ || !loaded_ || shown_->folder != folder_)
        return std::nullopt;
    return book_.Find(shown_->log, shown_->line, shown_->record);
}

std::vector<int> JournaledReview::SettledRows(const ReviewState& state) const
{
    std::vector<int> rows;
    if (!shown_ || !loaded_ || shown_->folder != folder_ || state.ShownLog.empty()
        || FolderOf(state.ShownLog) != shown_->folder)
        return rows;
    for (const size_t line : book_.ChangedLines(shown_->log, shown_->line, shown_->record, BaseName(state.ShownLog)))
        rows.push_back(int(line) - 1);
    return rows;
}

void JournaledReview::Start(ReviewState& state, const ViewSurfaces& view)
{
    ForgetUndo();
    writeError_.clear();
    writeErrorShown_ = false;
    if (!view.pathText->IsEmpty()) {
        const std::string folder = view.directory->Path();
        bool readable = true;
        JournalBook::Loaded parsed;
        try {
            parsed = Load(folder);
        } catch (const std::exception& e) {
            readable = false;
            book_.Clear();
            view.messages->Information(JournalUnreadableText(ErrorText(e)), kJournalCaption);
        }
        if (readable) {
            if (notAFile_) {
                view.messages->Information(JournalNotUsableText(), kJournalCaption);
            } else if (!parsed.ours) {
                view.messages->Information(JournalNotOursText(), kJournalCaption);
            } else if (!parsed.damagedLines.empty()) {
                view.messages->Information(JournalDamagedText(parsed.damagedLines), kJournalCaption);
            }
            FinishOpenChanges(view);
        }
    }
    Walk(state, view, [&] { review::Start(state, view); });
}

void JournaledReview::Walk(ReviewState& state, const ViewSurfaces& view, const std::function<void()>& step)
{
    try {
        step();
    } catch (...) {
        Capture(state, view);
        ReportUnwritable(view);
        throw;
    }
    Capture(state, view);
    ReportUnwritable(view);
}

void JournaledReview::NextNil(ReviewState& state, const ViewSurfaces& view)
{
    ForgetUndo();
    if (!view.pathText->IsEmpty())
        JournalPassed();
    Walk(state, view, [&] { review::NextNil(state, view); });
}

void JournaledReview::ResumeNextNil(ReviewState& state, const ViewSurfaces& view)
{
    // Before the first record of a run is shown the walk stops at each log
    // boundary: that walk is Next NIL_'s, then on from the record it shows.
    if (view.pathText->IsEmpty()) {
        NextNil(state, view);
        return;
    }
    if (view.topLine->IsEmpty()) {
        NextNil(state, view);
        if (!ShownDecision())
            return;
    }
    ForgetUndo();
    JournalPassed();
    // What other instances decided or show since this one loaded the journal.
    FollowFile();
    // On past the decided records by the journal alone, as far as the first
    // open one or the end of the walk: only the record it stops at is shown,
    // and only its correspondent's log is read. Stopped by the operator at a
    // decided record, the walk shows that one.
    Walk(state, view, [&] {
        for (;;) {
            const SearchEnd end = SeekNextNil(state, view);
            if (end != SearchEnd::Record)
                break;
            if (!DecidedAtReader(state) || (view.window && !view.window->WalkGoesOn())) {
                ShowNilRecord(state, view);
                break;
            }
        }
    });
}

bool JournaledReview::DecidedAtReader(const ReviewState& state)
{
    const std::string& path = state.CheckedLog.Path();
    const std::string folder = FolderOf(path);
    if (!loaded_ || folder != folder_) {
        try {
            Load(folder);
        } catch (const std::exception&) {
            book_.Clear();
        }
    }
    const std::string_view log = platform::NameOf(path);
    if (book_.Find(log, state.CheckedLog.LinesRead(), state.CurrentLine))
        return true;
    if (followedFolder_ != folder)
        return false;
    // Decided by another instance since this one's Start.
    if (followed_.Find(log, state.CheckedLog.LinesRead(), state.CurrentLine))
        return true;
    // A record another instance shows now is theirs to decide.
    if (!journalShown_)
        return false;
    static const std::string host = HostName();
    static const std::string instance = InstanceId();
    const std::optional<long long> now = JournalSeconds(JournalTimeNow());
    return now
        && followed_.ShownElsewhere(log, state.CheckedLog.LinesRead(), state.CurrentLine, host, instance, *now);
}

// Writes a Change's rows as the Change tells of its steps, under its lock:
// the begun row before any file is written, the end row once it is over.
class JournaledReview::ChangeRows : public ChangeObserver {
public:
    ChangeRows(JournaledReview& review, const ReviewState& state, const ViewSurfaces& view, std::string_view note)
        : review_(review), state_(state), view_(view), note_(note)
    {
    }

    void ChangeBegun(const ChangeRecord& record) override
    {
        row_ = review_.NewRow(kEventChange);
        row_.change = std::to_string(platform::ProcessId()) + "-" + row_.time + "-" + std::to_string(++review_.changes_);
        row_.correspondent = BaseName(record.logPath);
        row_.changedLine = size_t(record.index) + 1;
        row_.before = record.oldLine;
        row_.after = record.newLine;
        row_.code = view_.codeChoice->EntryAt(view_.codeChoice->SelectedIndex());
        row_.missed = RelativeMissed(record.missedPath);
        row_.result = kResultBegun;
        row_.note = note_;
        EditOutcome& told = review_.lastEdit_.emplace();
        told.log = row_.correspondent;
        told.line = row_.changedLine;
        told.code = row_.code;
        told.call = UpperCase(state_.ShownCall);
        told.missed = row_.missed;
        folder_ = review_.shown_ ? review_.shown_->folder : FolderOf(state_.ShownLog);
        // A journal that another program holds (a spreadsheet that has it
        // open) stops the Change before any file is written: its begun row
        // is what lets a Change cut short be finished.
        review_.Append(folder_, row_, true);
        review_.changedSinceShown_ = true;
        begun_ = true;
        if (review_.onChangeStep)
            review_.onChangeStep("begun");
    }

    void ChangeEnded(const ChangeRecord& record) override
    {
        if (!begun_)
            return;
        if (review_.onChangeStep)
            review_.onChangeStep("ended");
        if (review_.lastEdit_) {
            EditOutcome& told = *review_.lastEdit_;
            told.missedOutcome = record.missed;
            told.logRewritten = record.logRewritten;
            told.error = record.error;
            if (record.missed == MissedListOutcome::EntryRemoved || record.missed == MissedListOutcome::NoEntry)
                told.callsLeft = EntriesLeft(record.missedPath);
        }
        row_.time = JournalTimeNow();
        row_.missedOutcome = OutcomeText(record.missed);
        row_.result = record.failedStep == ChangeStep::None && record.error.empty()
                        ? std::string(kResultDone)
                        : (record.error.empty() ? std::string("error") : record.error);
        review_.Append(folder_, row_);
        ended_ = true;
    }

    bool Ended() const { return ended_; }
    const JournalRow& Row() const { return row_; }

private:
    static std::string OutcomeText(MissedListOutcome outcome)
    {
        switch (outcome) {
        case MissedListOutcome::NotFound: return std::string(kMissedNotFound);
        case MissedListOutcome::EntryRemoved: return std::string(kMissedEntryRemoved);
        case MissedListOutcome::NoEntry: return std::string(kMissedNoEntry);
        case MissedListOutcome::Erased: return std::string(kMissedListErased);
        case MissedListOutcome::Failed: return "failed";
        case MissedListOutcome::NotReached: break;
        }
        return {};
    }

    JournaledReview& review_;
    const ReviewState& state_;
    const ViewSurfaces& view_;
    JournalRow row_;
    std::string note_;
    std::string folder_;
    bool begun_ = false;
    bool ended_ = false;
};

void JournaledReview::LeftNil(const ViewSurfaces& view, std::string_view note)
{
    if (!shown_)
        return;
    JournalRow row = NewRow(kEventLeftNil);
    row.note = note;
    Append(shown_->folder, row);
    changedSinceShown_ = true;
    ReportUnwritable(view);
}

void JournaledReview::Change(ReviewState& state, const ViewSurfaces& view)
{
    lastEdit_.reset();
    const std::string note = std::move(nextNote_);
    nextNote_.clear();
    ChangeRows rows(*this, state, view, note);
    const size_t depth = undo_.Depth();
    const auto keep = [&] {
        if (rows.Ended() && undo_.Depth() == depth + 1)
            undoable_.push_back(rows.Row());
        else if (undo_.Depth() < undoable_.size())
            undoable_.resize(undo_.Depth());
    };
    try {
        undo_.ChangeWithUndo(state, view, &rows);
    } catch (...) {
        keep();
        ReportUnwritable(view);
        throw;
    }
    keep();
    ReportUnwritable(view);
}

void JournaledReview::Undo(ReviewState& state, const ViewSurfaces& view)
{
    const size_t depth = undo_.Depth();
    lastEdit_.reset();
    if (depth > 0)
        lastEdit_.emplace().undo = true;
    const auto journal = [&](std::string result) {
        if (undoable_.size() != depth || depth == 0)
            return;
        JournalRow row = undoable_.back();
        EditOutcome& told = *lastEdit_;
        told.log = row.correspondent;
        told.line = row.changedLine;
        told.code = CodeOf(row.before);
        told.missed = row.missed;
        if (result != kResultDone)
            told.error = result;
        row.time = JournalTimeNow();
        row.operatorName = OperatorName();
        row.host = HostName();
        row.event = kEventUndo;
        row.note.clear();
        std::swap(row.before, row.after);
        row.missedOutcome = kMissedRestored;
        row.result = std::move(result);
        if (row.result == kResultDone)
            undoable_.pop_back();
        Append(shown_ ? shown_->folder : FolderOf(state.ShownLog), row);
    };
    try {
        undo_.Undo(state, view);
    } catch (const std::exception& e) {
        journal(ErrorText(e));
        if (lastEdit_ && lastEdit_->error.empty())
            lastEdit_->error = ErrorText(e);
        ReportUnwritable(view);
        throw;
    }
    if (undo_.Depth() + 1 == depth)
        journal(std::string(kResultDone));
    else if (undo_.Depth() < undoable_.size())
        undoable_.resize(undo_.Depth());
    if (undo_.Depth() + 1 != depth)
        lastEdit_.reset(); // nothing was taken back
    // With every Change since the record was shown taken back, the record
    // is open again: the next walk step journals it as passed.
    if (depth > 0 && undo_.Depth() == 0)
        changedSinceShown_ = false;
    ReportUnwritable(view);
}

namespace {

// What a Change cut short left of its two files.
struct LeftFiles {
    std::shared_ptr<const platform::LineBlock> log; // as read
    std::string logState;
    bool logRemarked = false;
    bool logAsBefore = false;
    std::optional<size_t> entries; // of the missed list equal to the call
};

// A file name of the folder as the journal gives it: no folder part, no
// way out. The journal is outside input: its names are taken only so.
bool BareName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// True when both paths name one existing file, links followed.
bool SameFile(const std::string& a, const std::string& b)
{
    try {
        const platform::FileStamp x = platform::StampOf(a);
        const platform::FileStamp y = platform::StampOf(b);
        return x.exists && y.exists && x.device == y.device && x.inode == y.inode;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

// The files a Change cut short names, taken only as what the walk itself
// touches: a log of this folder (".cbr" or ".log" in its lower-cased name),
// never the journal, and a missed list missed/<name>.err.
struct JournaledReview::FinishPlan {
    std::string logPath;
    std::string missedPath;
    std::string call;     // the record's station, file-name form
    std::string refusal;  // why the Change is not acted on; empty when it is
};

JournaledReview::FinishPlan JournaledReview::PlanFinish(const JournalRow& begun) const
{
    FinishPlan plan;
    const std::string& log = begun.correspondent;
    const std::string_view missed = begun.missed;
    const std::string_view missedName = missed.starts_with("missed/") ? missed.substr(7) : std::string_view();
    if (platform::EqualsIgnoringAsciiCase(log, kJournalName)) {
        plan.refusal = FinishRefusalText(FinishRefusal::LogIsJournal, log, missed);
    } else if (!BareName(log) || !NamesLog(log)) {
        plan.refusal = FinishRefusalText(FinishRefusal::NotALog, log, missed);
    } else if (!BareName(missedName) || !LowerCase(missedName).ends_with(".err")) {
        plan.refusal = FinishRefusalText(FinishRefusal::NotAMissedList, log, missed);
    } else {
        plan.logPath = platform::JoinPath(folder_, log);
        plan.missedPath = platform::JoinPath(platform::JoinPath(folder_, "missed"), missedName);
        const std::string journal = JournalPath(folder_);
        if (SameFile(plan.logPath, journal))
            plan.refusal = FinishRefusalText(FinishRefusal::LogIsJournal, log, missed);
        else if (SameFile(plan.missedPath, journal))
            plan.refusal = FinishRefusalText(FinishRefusal::MissedListIsJournal, log, missed);
    }
    plan.call = CallToFileName(ExtractWorkedCall(begun.record));
    return plan;
}

namespace {

LeftFiles Examine(const JournalRow& begun, const std::string& logPath, const std::string& missedPath,
                  const std::string& call)
{
    LeftFiles left;
    try {
        if (!platform::FileExists(logPath)) {
            left.logState = LeftLogText(LeftLog::NotFound, 0, "");
        } else {
            left.log = platform::LineBlock::Read(logPath);
            const size_t n = begun.changedLine;
            if (n == 0 || n > left.log->Count()) {
                left.logState = LeftLogText(LeftLog::NoSuchLine, n, "");
            } else if (left.log->Line(n - 1) == begun.after) {
                left.logState = LeftLogText(LeftLog::Remarked, n, "");
                left.logRemarked = true;
            } else if (left.log->Line(n - 1) == begun.before) {
                left.logState = LeftLogText(LeftLog::NotRemarked, n, "");
                left.logAsBefore = true;
            } else {
                left.logState = LeftLogText(LeftLog::ChangedSince, n, "");
            }
        }
    } catch (const std::exception& e) {
        left.logState = LeftLogText(LeftLog::Unreadable, 0, ErrorText(e));
    }
    left.entries = EntriesOf(missedPath, call);
    return left;
}

// Finishes the Change under the locks a Change takes, looking at the files
// again there: another instance may have been at them since. Gives the
// missed list's outcome; raises what stops it.
std::string FinishFiles(const JournalRow& begun, const std::string& logPath, const std::string& missedPath,
                        const std::string& call, const std::string& folder)
{
    const platform::FileLock logLock = platform::FileLock::Take(logPath, folder);
    const platform::FileLock missedLock = platform::FileLock::Take(missedPath, folder);
    const LeftFiles left = Examine(begun, logPath, missedPath, call);
    if (!left.logRemarked && !left.logAsBefore)
        throw std::runtime_error(LogNotFinishedText(begun.correspondent, left.logState));
    if (left.logAsBefore) {
        // Only the one line changes; the bytes from a Ctrl-Z on stay.
        const platform::LineBlock& lines = *left.log;
        const size_t k = begun.changedLine - 1;
        platform::RewriteTextFile(
            logPath, lines.Count(),
            [&](size_t i) { return i == k ? std::string_view(begun.after) : lines.Line(i); },
            CtrlZTail(left.log.get()), folder);
    }
    if (!left.entries)
        return std::string(kMissedNotFound);
    if (*left.entries == 0)
        return std::string(kMissedNoEntry);
    std::vector<std::string> kept;
    for (std::string& entry : platform::ReadAllLines(missedPath)) {
        UpperCaseInPlace(entry);
        if (!platform::EqualsIgnoringAsciiCase(entry, call))
            kept.push_back(std::move(entry));
    }
    if (kept.empty()) {
        platform::EraseFile(missedPath, folder);
        return std::string(kMissedListErased);
    }
    platform::RewriteTextFile(missedPath, kept, folder);
    return std::string(kMissedEntryRemoved);
}

} // namespace

std::string JournaledReview::FinishOne(const OpenChange& open, const FinishPlan& plan, bool finish)
{
    JournalRow row = open.begun;
    row.time = JournalTimeNow();
    row.operatorName = OperatorName();
    row.host = HostName();
    row.event = kEventFinished;
    row.missedOutcome.clear();
    if (!finish) {
        row.result = kResultLeft;
        Append(folder_, row);
        return {};
    }
    try {
        row.missedOutcome = FinishFiles(open.begun, plan.logPath, plan.missedPath, plan.call, folder_);
        row.result = kResultDone;
    } catch (const std::exception& e) {
        row.result = ErrorText(e);
    }
    Append(folder_, row);
    return row.result == kResultDone ? std::string() : row.result;
}

void JournaledReview::FinishOpenChanges(const ViewSurfaces& view)
{
    std::vector<std::pair<OpenChange, FinishPlan>> accepted;
    std::vector<std::string> refused;
    for (OpenChange& open : book_.OpenChanges()) {
        FinishPlan plan = PlanFinish(open.begun);
        if (plan.refusal.empty())
            accepted.emplace_back(std::move(open), std::move(plan));
        else
            refused.push_back("line " + std::to_string(open.fileLine) + ": " + plan.refusal);
    }
    if (!refused.empty())
        view.messages->Information(OpenChangesNotActedOnText(refused), kOpenChangeCaption);
    if (accepted.empty())
        return;

    enum How { kAll, kNone, kEach };
    How how = kEach;
    if (accepted.size() > 1) {
        const std::vector<std::string> buttons{std::string(kFinishAllButton), std::string(kLeaveAllButton),
                                               std::string(kOneByOneButton)};
        const int chosen = view.messages->Choose(ManyOpenChangesText(accepted.size()), kOpenChangeCaption, buttons,
                                                 kNone);
        how = chosen == kAll ? kAll : chosen == kEach ? kEach : kNone;
    }
    std::vector<std::string> failed;
    for (const auto& [open, plan] : accepted) {
        bool finish = how == kAll;
        if (how == kEach) {
            const LeftFiles left = Examine(open.begun, plan.logPath, plan.missedPath, plan.call);
            finish = view.messages->Question(
                OpenChangeQuestionText(open.begun, left.logState, left.entries, plan.call), kOpenChangeCaption);
        }
        const std::string error = FinishOne(open, plan, finish);
        if (error.empty())
            continue;
        if (how == kEach)
            view.messages->Error(error);
        else
            failed.push_back("line " + std::to_string(open.fileLine) + ": " + error);
    }
    if (!failed.empty())
        view.messages->Error(OpenChangesNotFinishedText(failed));
}

} // namespace review
