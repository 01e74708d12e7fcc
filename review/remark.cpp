// Change: re-marking a QSO of the shown log and correcting the missed list.

#include "review/review.h"

#include "platform/file_lock.h"
#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/line_block.h"
#include "platform/safe_rewrite.h"
#include "platform/text_file.h"
#include "review/entry_times.h"
#include "review/log_line.h"

#include <algorithm>
#include <exception>

namespace review {

namespace {

platform::FileFingerprint RewriteFromList(const std::string& path, const LineListSurface& list,
                                          const std::string& folder)
{
    return platform::RewriteTextFile(
        path, size_t(list.Count()), [&list](size_t i) { return std::string_view(list.At(int(i))); }, folder);
}

// The shown log's new content: its lines as the list showed them before the
// Change, only the re-marked one replaced, each followed by CR LF, then the
// bytes from its Ctrl-Z on as they were read.
platform::FileFingerprint RewriteLog(const ChangeRecord& record, const LineSequence& shown, const std::string& folder)
{
    const size_t k = size_t(record.index);
    return platform::RewriteTextFile(
        record.logPath, shown.size(), [&](size_t i) { return i == k ? std::string_view(record.newLine) : shown[i]; },
        CtrlZTail(shown.Block().get()), folder);
}

// The file steps of Change, each noted in the record before it runs. Every
// file is reached from the log folder without leaving it.
void WriteFiles(ReviewState& state, const ViewSurfaces& view, ChangeRecord& record, const LineSequence& shown,
                const std::string& folder)
{
    // The list is written back to the file it was read from, whatever the
    // last search found.
    record.failedStep = ChangeStep::WriteLog;
    state.ShownFile = RewriteLog(record, shown, folder);
    record.logRewritten = true;

    record.failedStep = ChangeStep::ReadMissedList;
    std::vector<std::string> entries;
    try {
        entries = platform::ReadAllLines(record.missedPath);
    } catch (const platform::IoError& e) {
        if (e.code() == platform::kFileNotFound || e.code() == platform::kInvalidFilename)
            record.missed = MissedListOutcome::NotFound;
        throw;
    }
    LineListSurface& scratch = *view.scratchList;
    scratch.Clear();
    // Every entry equal to the shown log's call is left out as the entries
    // go in: one pass however long the list, where a search and a delete
    // for each such entry would take time quadratic in its length.
    const size_t read = entries.size();
    for (std::string& entry : entries) {
        UpperCaseInPlace(entry);
        if (!platform::EqualsIgnoringAsciiCase(entry, state.ShownCall))
            scratch.Append(std::move(entry));
    }

    record.failedStep = ChangeStep::WriteMissedList;
    record.missed = MissedListOutcome::Failed;
    if (scratch.Count() == 0) {
        platform::EraseFile(record.missedPath, folder);
        record.missed = MissedListOutcome::Erased;
    } else {
        RewriteFromList(record.missedPath, scratch, folder);
        record.missed = size_t(scratch.Count()) == read ? MissedListOutcome::NoEntry : MissedListOutcome::EntryRemoved;
    }
    record.failedStep = ChangeStep::None;
}

// The row of `lines` that shows `line`, nearest to `index`; else `index`
// itself, within the list.
int RowAgain(const platform::LineBlock& lines, std::string_view line, int index)
{
    const int count = int(lines.Count());
    for (int d = 0; d < count; ++d) {
        if (index - d >= 0 && index - d < count && lines.Line(size_t(index - d)) == line)
            return index - d;
        if (index + d < count && lines.Line(size_t(index + d)) == line)
            return index + d;
    }
    return std::min(index, count - 1);
}

// The shown log is not the file the list was read from: another program has
// written, replaced or removed it. Nothing is written; the list, already put
// back as it was shown, is read again from a log that is still there, so the
// operator sees what another program has done. The caller shows
// record.error once it has let go of its locks.
void RefuseOverwrite(ReviewState& state, const ViewSurfaces& view, ChangeRecord& record)
{
    record.failedStep = ChangeStep::CheckLog;
    LineListSurface& list = *view.logList;
    const std::string name(platform::NameOf(state.ShownLog));
    if (!platform::StampOf(state.ShownLog).exists) {
        // The list, put back as it was shown, stays.
        list.SetSelectedIndex(record.index);
        record.error = FillIn(kShownLogGone, "%s", name);
    } else {
        std::shared_ptr<const platform::LineBlock> lines = EntryTimes::ReadBlock(state.ShownLog);
        const int selected = RowAgain(*lines, record.oldLine, record.index);
        state.ShownFile.FromBlock(lines);
        list.AssignBlock(std::move(lines));
        list.SetSelectedIndex(selected);
        record.error = FillIn(kShownLogChanged, "%s", name);
    }
}

} // namespace

std::string FillIn(std::string_view text, std::string_view field, std::string_view value)
{
    const size_t at = text.find(field);
    if (at == std::string_view::npos)
        return std::string(text);
    std::string filled;
    filled.reserve(text.size() - field.size() + value.size());
    filled.append(text.substr(0, at));
    filled.append(value);
    filled.append(text.substr(at + field.size()));
    return filled;
}

std::string MissedListPath(std::string_view folder, std::string_view call)
{
    return platform::JoinPath(platform::JoinPath(folder, "missed"), CallToFileName(call) + ".err");
}

std::string ShownMissedListPath(const ReviewState& state, std::string_view call)
{
    // Beside the shown log: once the folder window or a new Start has moved
    // the walk to another folder, the list may still show a log of the
    // folder before, and its corrections belong there.
    return MissedListPath(platform::FolderOf(state.ShownLog), call);
}

void ChangeDescription(ReviewState& state, const ViewSurfaces& view)
{
    ChangeRecord record;
    ChangeDescription(state, view, record, nullptr);
}

void ChangeDescription(ReviewState& state, const ViewSurfaces& view, ChangeRecord& record, ChangeObserver* observer)
{
    record = ChangeRecord{};
    LineListSurface& list = *view.logList;
    const int k = list.SelectedIndex();
    const std::string old(list.At(k));

    // Only the entry's first physical line is re-marked: a lone LF (one no
    // CR came before) joins further lines into the entry, and everything
    // from it on is written back as it was read.
    const size_t lf = old.find('\n');
    const std::string_view first = std::string_view(old).substr(0, lf);
    const size_t marker = MarkerPosition(first);
    if (marker == 0) {
        // A header or a line never annotated: nothing to re-mark.
        view.messages->Error(kNoReviewMarker);
        return;
    }
    const std::string code = view.codeChoice->EntryAt(view.codeChoice->SelectedIndex());

    record.index = k;
    record.oldLine = old;
    const std::string_view rest = lf == std::string::npos ? std::string_view() : std::string_view(old).substr(lf);
    record.newLine.reserve(marker - 1 + kMarkerWritten.size() + code.size() + rest.size());
    record.newLine.append(first.substr(0, marker - 1));
    record.newLine.append(kMarkerWritten);
    record.newLine.append(code);
    record.newLine.append(rest);
    record.logPath = state.ShownLog;
    record.missedPath = ShownMissedListPath(state, ExtractWorkedCall(record.newLine));

    // The list shows the line re-marked at once; it is written from the
    // lines as they were shown, so that nothing but this line can reach the
    // file, and until the log has been replaced the list is put back as it
    // was on any failure: it shows what is on disk.
    const LineSequence shown = list.Lines();
    list.Insert(k, record.newLine);
    list.Delete(k + 1);
    list.SetSelectedIndex(k);
    bool putBackDone = false;
    const auto putBack = [&] {
        if (record.logRewritten || putBackDone)
            return;
        putBackDone = true;
        list.Insert(k, record.oldLine);
        list.Delete(k + 1);
        list.SetSelectedIndex(k);
    };
    try {
        view.window->RepaintNow();

        // Held to the end, so that another instance changing the same files
        // waits; the missed list's own errors come with the step that reads it.
        const std::string folder = platform::FolderOf(record.logPath);
        platform::FileLock logLock = platform::FileLock::Take(record.logPath, folder);
        platform::FileLock missedLock;
        try {
            missedLock = platform::FileLock::Take(record.missedPath, folder);
        } catch (const platform::IoError& e) {
            if (e.code() == platform::kLockViolation)
                throw; // held by another program: nothing is written
        }
        if (!logLock.Holds() || logLock.ReadFingerprint() != state.ShownFile) {
            putBack();
            RefuseOverwrite(state, view, record);
            // No lock is held across a box: another instance would wait on it.
            logLock = platform::FileLock();
            missedLock = platform::FileLock();
            view.messages->Error(record.error);
            return;
        }

        if (observer)
            observer->ChangeBegun(record);
        try {
            WriteFiles(state, view, record, shown, folder);
        } catch (const std::exception& e) {
            record.error = e.what();
            if (observer)
                observer->ChangeEnded(record);
            throw;
        }
        if (observer)
            observer->ChangeEnded(record);
    } catch (...) {
        putBack();
        throw;
    }
}

} // namespace review
