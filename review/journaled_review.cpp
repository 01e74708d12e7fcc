// The review with its journal: rows written around the operations, the
// Changes cut short finished or left at Start, the walk that passes over
// decided records.

#include "review/journaled_review.h"

#include "platform/file_snapshot.h"
#include "platform/file_lock.h"
#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/safe_rewrite.h"
#include "platform/text_file.h"
#include "review/change_record.h"
#include "review/log_line.h"
#include "review/review.h"

#include <exception>
#include <unistd.h>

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
    book_.Clear();
    folder_ = folder;
    loaded_ = true;
    writable_ = true;
    JournalBook::Loaded loaded;
    if (const std::optional<std::string> path = platform::FindFile(JournalPath(folder)))
        loaded = book_.Load(platform::ReadFileBytes(*path));
    writable_ = loaded.ours;
    for (const auto& [where, row] : unwritten_)
        if (where == folder)
            book_.Apply(row);
    return loaded;
}

void JournaledReview::Append(const std::string& folder, const JournalRow& row)
{
    if (!loaded_ || folder != folder_)
        Load(folder);
    if (writable_) {
        try {
            AppendJournalRow(folder, row);
        } catch (const std::exception& e) {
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
            if (!parsed.ours) {
                view.messages->Information(JournalNotOursText(), kJournalCaption);
            } else if (!parsed.damagedLines.empty()) {
                view.messages->Information(JournalDamagedText(parsed.damagedLines), kJournalCaption);
            }
            for (const OpenChange& open : book_.OpenChanges())
                Finish(open, view);
        }
    }
    Walk(state, view, &review::Start);
}

void JournaledReview::Walk(ReviewState& state, const ViewSurfaces& view,
                           void (*step)(ReviewState&, const ViewSurfaces&))
{
    try {
        step(state, view);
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
    Walk(state, view, &review::NextNil);
}

void JournaledReview::ResumeNextNil(ReviewState& state, const ViewSurfaces& view)
{
    NextNil(state, view);
    // On past the decided records, as far as the first open one or the end
    // of the walk. A decided record whose correspondent log cannot be read
    // is passed over too: it needs no look.
    while (ShownDecision()) {
        try {
            review::FindNextNil(state, view);
        } catch (const platform::IoError&) {
            Capture(state, view);
            if (ShownDecision())
                continue;
            ReportUnwritable(view);
            throw;
        }
        Capture(state, view);
    }
    ReportUnwritable(view);
}

// Writes a Change's rows as the Change tells of its steps, under its lock:
// the begun row before any file is written, the end row once it is over.
class JournaledReview::ChangeRows : public ChangeObserver {
public:
    ChangeRows(JournaledReview& review, const ReviewState& state, const ViewSurfaces& view)
        : review_(review), state_(state), view_(view)
    {
    }

    void ChangeBegun(const ChangeRecord& record) override
    {
        row_ = review_.NewRow(kEventChange);
        row_.change = std::to_string(::getpid()) + "-" + row_.time + "-" + std::to_string(++review_.changes_);
        row_.correspondent = BaseName(record.logPath);
        row_.changedLine = size_t(record.index) + 1;
        row_.before = record.oldLine;
        row_.after = record.newLine;
        row_.code = view_.codeChoice->EntryAt(view_.codeChoice->SelectedIndex());
        row_.missed = RelativeMissed(record.missedPath);
        row_.result = kResultBegun;
        folder_ = review_.shown_ ? review_.shown_->folder : FolderOf(state_.ShownLog);
        review_.Append(folder_, row_);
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
    std::string folder_;
    bool begun_ = false;
    bool ended_ = false;
};

void JournaledReview::Change(ReviewState& state, const ViewSurfaces& view)
{
    ChangeRows rows(*this, state, view);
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
    const auto journal = [&](std::string result) {
        if (undoable_.size() != depth || depth == 0)
            return;
        JournalRow row = undoable_.back();
        row.time = JournalTimeNow();
        row.operatorName = OperatorName();
        row.host = HostName();
        row.event = kEventUndo;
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
        ReportUnwritable(view);
        throw;
    }
    if (undo_.Depth() + 1 == depth)
        journal(std::string(kResultDone));
    else if (undo_.Depth() < undoable_.size())
        undoable_.resize(undo_.Depth());
    ReportUnwritable(view);
}

namespace {

// What a Change cut short left of its two files.
struct LeftFiles {
    std::vector<std::string> lines; // the log's
    std::string logState;
    bool logRemarked = false;
    bool logAsBefore = false;
    std::optional<size_t> entries; // of the missed list equal to the call
};

// A file name of the folder as the journal gives it: no folder part, no
// way out. The journal is outside input: its names are taken only so.
bool BareName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos
        && name.find('\0') == std::string_view::npos;
}

LeftFiles Examine(const JournalRow& begun, const std::string& logPath, const std::string& missedPath,
                  const std::string& call)
{
    LeftFiles left;
    try {
        if (!platform::FileExists(logPath)) {
            left.logState = "not found";
        } else {
            left.lines = platform::ReadAllLines(logPath);
            const size_t n = begun.changedLine;
            if (n == 0 || n > left.lines.size()) {
                left.logState = "has no line " + std::to_string(n);
            } else if (left.lines[n - 1] == begun.after) {
                left.logState = "re-marked";
                left.logRemarked = true;
            } else if (left.lines[n - 1] == begun.before) {
                left.logState = "not re-marked";
                left.logAsBefore = true;
            } else {
                left.logState = "changed since the Change began";
            }
        }
    } catch (const std::exception& e) {
        left.logState = "cannot be read (" + ErrorText(e) + ")";
    }
    left.entries = EntriesOf(missedPath, call);
    return left;
}

} // namespace

void JournaledReview::Finish(const OpenChange& open, const ViewSurfaces& view)
{
    const JournalRow& begun = open.begun;
    const std::string_view missedName = std::string_view(begun.missed).substr(std::min<size_t>(7, begun.missed.size()));
    const bool inFolder = BareName(begun.correspondent) && begun.missed.starts_with("missed/") && BareName(missedName);
    const std::string logPath = platform::JoinPath(folder_, begun.correspondent);
    const std::string missedPath = platform::JoinPath(platform::JoinPath(folder_, "missed"), missedName);
    const std::string call = CallToFileName(ExtractWorkedCall(begun.record));
    const std::string shownCall = UpperCase(call);

    LeftFiles left;
    if (inFolder)
        left = Examine(begun, logPath, missedPath, call);
    else
        left.logState = "not a file of this folder";
    std::string missedState;
    if (!left.entries)
        missedState = "not found";
    else if (*left.entries > 0)
        missedState = "still lists " + shownCall;
    else
        missedState = "no longer lists " + shownCall;

    std::string text = "A Change was cut short: " + begun.operatorName + " on " + begun.host + ", "
                     + ShownTime(begun.time) + ".\n\n";
    text += "Record: " + begun.log + ", line " + std::to_string(begun.line) + "\n" + begun.record + "\n\n";
    text += "Log " + begun.correspondent + ", line " + std::to_string(begun.changedLine) + ": " + left.logState + "\n";
    text += begun.after + "\n\n";
    text += "Missed list " + begun.missed + ": " + missedState + "\n\n";
    text += "Finish the Change (Yes) or leave the files as they are (No)?";

    JournalRow row = begun;
    row.time = JournalTimeNow();
    row.operatorName = OperatorName();
    row.host = HostName();
    row.event = kEventFinished;
    row.missedOutcome.clear();

    if (!view.messages->Question(text, kOpenChangeCaption)) {
        row.result = kResultLeft;
        Append(folder_, row);
        return;
    }
    try {
        if (!inFolder)
            throw std::runtime_error("the log " + begun.correspondent + " is " + left.logState);
        // Under the locks a Change takes, looked at again: another instance
        // may have been at the files while the question was open.
        const platform::FileLock logLock = platform::FileLock::Take(logPath, folder_);
        const platform::FileLock missedLock = platform::FileLock::Take(missedPath, folder_);
        left = Examine(begun, logPath, missedPath, call);
        if (!left.logRemarked && !left.logAsBefore)
            throw std::runtime_error("the log " + begun.correspondent + " " + left.logState);
        if (left.logAsBefore) {
            left.lines[begun.changedLine - 1] = begun.after;
            platform::RewriteTextFile(logPath, left.lines, folder_);
        }
        if (!left.entries) {
            row.missedOutcome = kMissedNotFound;
        } else if (*left.entries == 0) {
            row.missedOutcome = kMissedNoEntry;
        } else {
            std::vector<std::string> kept;
            for (std::string& entry : platform::ReadAllLines(missedPath)) {
                UpperCaseInPlace(entry);
                if (!platform::EqualsIgnoringAsciiCase(entry, call))
                    kept.push_back(std::move(entry));
            }
            if (kept.empty()) {
                platform::EraseFile(missedPath, folder_);
                row.missedOutcome = kMissedListErased;
            } else {
                platform::RewriteTextFile(missedPath, kept, folder_);
                row.missedOutcome = kMissedEntryRemoved;
            }
        }
        row.result = kResultDone;
    } catch (const std::exception& e) {
        row.result = ErrorText(e);
        Append(folder_, row);
        view.messages->Error(row.result);
        return;
    }
    Append(folder_, row);
}

} // namespace review
