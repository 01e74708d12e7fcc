// Change: re-marking a QSO of the shown log and correcting the missed list.

#include "review/review.h"

#include "platform/file_system.h"
#include "platform/safe_rewrite.h"
#include "platform/text_file.h"
#include "review/log_line.h"

namespace review {

namespace {

void RewriteFromList(const std::string& path, const LineListSurface& list)
{
    platform::RewriteTextFile(path, size_t(list.Count()),
                              [&list](size_t i) { return std::string_view(list.At(int(i))); });
}

// The folder a log lies in: the path up to its last separator, as the
// path was joined.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return path.substr(0, slash == 0 ? 1 : slash);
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
    return MissedListPath(FolderOf(state.ShownLog), call);
}

void ChangeDescription(ReviewState& state, const ViewSurfaces& view)
{
    LineListSurface& list = *view.logList;
    const int k = list.SelectedIndex();
    const std::string& old = list.At(k);

    const size_t marker = MarkerPosition(old);
    if (marker == 0) {
        // A header or a line never annotated: nothing to re-mark.
        view.messages->Error(kNoReviewMarker);
        return;
    }
    const std::string code = view.codeChoice->EntryAt(view.codeChoice->SelectedIndex());

    std::string changed;
    changed.reserve(marker - 1 + kMarkerWritten.size() + code.size());
    changed.append(old, 0, marker - 1);
    changed.append(kMarkerWritten);
    changed.append(code);
    list.Insert(k, std::move(changed));
    list.Delete(k + 1);
    list.SetSelectedIndex(k);
    view.window->RepaintNow();

    // The list is written back to the file it was read from, whatever the
    // last search found.
    RewriteFromList(state.ShownLog, list);

    const std::string missed = ShownMissedListPath(state, ExtractWorkedCall(list.At(k)));
    std::vector<std::string> entries = platform::ReadAllLines(missed);
    LineListSurface& scratch = *view.scratchList;
    scratch.Clear();
    // Every entry equal to the shown log's call is left out as the entries
    // go in: one pass however long the list, where a search and a delete
    // for each such entry would take time quadratic in its length.
    for (std::string& entry : entries) {
        UpperCaseInPlace(entry);
        if (!platform::EqualsIgnoringAsciiCase(entry, state.ShownCall))
            scratch.Append(std::move(entry));
    }

    if (scratch.Count() == 0)
        platform::EraseFile(missed);
    else
        RewriteFromList(missed, scratch);
}

} // namespace review
