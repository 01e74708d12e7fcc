// Change: re-marking a QSO of the shown log and correcting the missed list.

#include "review/review.h"

#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/safe_rewrite.h"
#include "platform/text_file.h"
#include "review/log_line.h"

#include <exception>

namespace review {

namespace {

void RewriteFromList(const std::string& path, const LineListSurface& list)
{
    platform::RewriteTextFile(path, size_t(list.Count()),
                              [&list](size_t i) { return std::string_view(list.At(int(i))); });
}

// The file steps of Change, each noted in the record before it runs.
void WriteFiles(ReviewState& state, const ViewSurfaces& view, ChangeRecord& record)
{
    // The list is written back to the file it was read from, whatever the
    // last search found.
    record.failedStep = ChangeStep::WriteLog;
    RewriteFromList(record.logPath, *view.logList);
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
        platform::EraseFile(record.missedPath);
        record.missed = MissedListOutcome::Erased;
    } else {
        RewriteFromList(record.missedPath, scratch);
        record.missed = size_t(scratch.Count()) == read ? MissedListOutcome::NoEntry : MissedListOutcome::EntryRemoved;
    }
    record.failedStep = ChangeStep::None;
}

} // namespace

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

    const size_t marker = MarkerPosition(old);
    if (marker == 0) {
        // A header or a line never annotated: nothing to re-mark.
        view.messages->Error(kNoReviewMarker);
        return;
    }
    const std::string code = view.codeChoice->EntryAt(view.codeChoice->SelectedIndex());

    record.index = k;
    record.oldLine = old;
    record.newLine.reserve(marker - 1 + kMarkerWritten.size() + code.size());
    record.newLine.append(old, 0, marker - 1);
    record.newLine.append(kMarkerWritten);
    record.newLine.append(code);
    record.logPath = state.ShownLog;
    record.missedPath = ShownMissedListPath(state, ExtractWorkedCall(record.newLine));

    list.Insert(k, record.newLine);
    list.Delete(k + 1);
    list.SetSelectedIndex(k);
    view.window->RepaintNow();

    if (observer)
        observer->ChangeBegun(record);
    try {
        WriteFiles(state, view, record);
    } catch (const std::exception& e) {
        record.error = e.what();
        if (observer)
            observer->ChangeEnded(record);
        throw;
    }
    if (observer)
        observer->ChangeEnded(record);
}

} // namespace review
