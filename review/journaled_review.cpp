// The review with its journal: rows written around the operations, the
// Changes cut short finished or left at Start, the walk that passes over
// decided records.

#include "review/journaled_review.h"

#include "platform/file_snapshot.h"
#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/safe_rewrite.h"
#include "platform/text_file.h"
#include "review/log_line.h"
#include "review/review.h"

#include <exception>
#include <unistd.h>

namespace review {

namespace {

std::string BaseName(std::string_view path)
{
    const size_t slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string FolderOf(std::string_view path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string_view::npos)
        return ".";
    return std::string(path.substr(0, slash == 0 ? 1 : slash));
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

// What a Change did to the missed list, from what it held before.
std::string_view MissedOutcome(const std::optional<size_t>& before, const std::string& path)
{
    if (!before)
        return kMissedNotFound;
    if (*before == 0)
        return kMissedNoEntry;
    return platform::FileExists(path) ? kMissedEntryRemoved : kMissedListErased;
}

std::string ErrorText(const std::exception& e)
{
    const std::string text = e.what();
    return text.empty() ? "error" : text;
}

std::string LineList(const std::vector<size_t>& lines)
{
    std::string text;
    for (const size_t line : lines) {
        if (!text.empty())
            text += ", ";
        text += std::to_string(line);
    }
    return text;
}

} // namespace

std::string JournalUnwritableText(std::string_view error)
{
    return "The journal " + std::string(kJournalName) + " cannot be written (" + std::string(error)
         + "). The review goes on; its decisions are not recorded.";
}

std::string JournalNotOursText()
{
    return "The file " + std::string(kJournalName)
         + " in this folder is not a journal of this program. It is left as it is; the review goes on and its "
           "decisions are not recorded.";
}

std::string JournalUnreadableText(std::string_view error)
{
    return "The journal " + std::string(kJournalName) + " cannot be read (" + std::string(error)
         + "). The review goes on as if it were empty.";
}

std::string JournalDamagedText(const std::vector<size_t>& lines)
{
    return "The journal " + std::string(kJournalName) + " holds rows that cannot be read, at line"
         + (lines.size() == 1 ? " " : "s ") + LineList(lines) + ". They are passed over; the file is left as it is.";
}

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

void JournaledReview::Change(ReviewState& state, const ViewSurfaces& view)
{
    const LineListSurface& list = *view.logList;
    const int k = list.SelectedIndex();
    if (k < 0 || k >= list.Count() || MarkerPosition(list.At(k)) == 0) {
        // Refused before anything is touched: nothing to journal.
        undo_.ChangeWithUndo(state, view);
        return;
    }
    const std::string old(list.At(k));
    std::string changed = old.substr(0, MarkerPosition(old) - 1);
    changed += kMarkerWritten;
    const std::string code = view.codeChoice->EntryAt(view.codeChoice->SelectedIndex());
    changed += code;
    const std::string missedPath = ShownMissedListPath(state, ExtractWorkedCall(changed));
    const std::optional<size_t> entriesBefore = EntriesOf(missedPath, state.ShownCall);
    const std::string folder = shown_ ? shown_->folder : FolderOf(state.ShownLog);

    JournalRow row = NewRow(kEventChange);
    row.change = std::to_string(::getpid()) + "-" + row.time + "-" + std::to_string(++changes_);
    row.correspondent = BaseName(state.ShownLog);
    row.changedLine = size_t(k) + 1;
    row.before = old;
    row.after = changed;
    row.code = code;
    row.missed = RelativeMissed(missedPath);
    row.result = kResultBegun;
    Append(folder, row);
    changedSinceShown_ = true;
    if (onChangeStep)
        onChangeStep("begun");

    const size_t depth = undo_.Depth();
    const auto end = [&](std::string result) {
        if (onChangeStep)
            onChangeStep("ended");
        row.time = JournalTimeNow();
        row.missedOutcome = MissedOutcome(entriesBefore, missedPath);
        row.result = std::move(result);
        Append(folder, row);
        if (undo_.Depth() == depth + 1)
            undoable_.push_back(row);
        else if (undo_.Depth() < undoable_.size())
            undoable_.resize(undo_.Depth());
    };
    try {
        undo_.ChangeWithUndo(state, view);
    } catch (const std::exception& e) {
        end(ErrorText(e));
        ReportUnwritable(view);
        throw;
    }
    end(std::string(kResultDone));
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

void JournaledReview::Finish(const OpenChange& open, const ViewSurfaces& view)
{
    const JournalRow& begun = open.begun;
    const std::string logPath = platform::JoinPath(folder_, begun.correspondent);
    const std::string missedPath = platform::JoinPath(folder_, begun.missed);
    const std::string call = CallToFileName(ExtractWorkedCall(begun.record));
    const std::string shownCall = UpperCase(call);

    // The state of each file.
    std::vector<std::string> lines;
    std::string logState;
    bool logRemarked = false;
    bool logAsBefore = false;
    try {
        if (!platform::FileExists(logPath)) {
            logState = "not found";
        } else {
            lines = platform::ReadAllLines(logPath);
            if (begun.changedLine == 0 || begun.changedLine > lines.size()) {
                logState = "has no line " + std::to_string(begun.changedLine);
            } else if (lines[begun.changedLine - 1] == begun.after) {
                logState = "re-marked";
                logRemarked = true;
            } else if (lines[begun.changedLine - 1] == begun.before) {
                logState = "not re-marked";
                logAsBefore = true;
            } else {
                logState = "changed since the Change began";
            }
        }
    } catch (const std::exception& e) {
        logState = "cannot be read (" + ErrorText(e) + ")";
    }
    const std::optional<size_t> entries = EntriesOf(missedPath, call);
    std::string missedState;
    if (!entries)
        missedState = "not found";
    else if (*entries > 0)
        missedState = "still lists " + shownCall;
    else
        missedState = "no longer lists " + shownCall;

    std::string text = "A Change was cut short: " + begun.operatorName + " on " + begun.host + ", "
                     + ShownTime(begun.time) + ".\n\n";
    text += "Record: " + begun.log + ", line " + std::to_string(begun.line) + "\n" + begun.record + "\n\n";
    text += "Log " + begun.correspondent + ", line " + std::to_string(begun.changedLine) + ": " + logState + "\n";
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
        if (!logRemarked && !logAsBefore)
            throw std::runtime_error("the log " + begun.correspondent + " " + logState);
        if (logAsBefore) {
            lines[begun.changedLine - 1] = begun.after;
            platform::RewriteTextFile(logPath, lines);
        }
        if (!entries) {
            row.missedOutcome = kMissedNotFound;
        } else if (*entries == 0) {
            row.missedOutcome = kMissedNoEntry;
        } else {
            std::vector<std::string> kept;
            for (std::string& entry : platform::ReadAllLines(missedPath)) {
                UpperCaseInPlace(entry);
                if (!platform::EqualsIgnoringAsciiCase(entry, call))
                    kept.push_back(std::move(entry));
            }
            if (kept.empty()) {
                platform::EraseFile(missedPath);
                row.missedOutcome = kMissedListErased;
            } else {
                platform::RewriteTextFile(missedPath, kept);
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
