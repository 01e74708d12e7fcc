// Start, Next NIL_ and the walk over the folder window's file list.

#include "review/review.h"

#include "platform/file_system.h"
#include "platform/safe_rewrite.h"
#include "review/completion.h"
#include "review/log_line.h"

namespace review {

bool NamesLog(std::string_view entry)
{
    const std::string lower = LowerCase(entry);
    return lower.find(".cbr") != std::string::npos || lower.find(".log") != std::string::npos;
}

void ReportCompletion(ReviewState& state, const ViewSurfaces& view)
{
    view.messages->Information(kAllFilesChecked, kAllFilesCheckedCaption);
    view.logList->Clear();
    view.topLine->Clear();
    state.FileIndex = 0;
    view.progress->SetPosition(0);
    state.ShownLog.clear();
    state.ShownCall.clear();
    state.ShownFile.Clear();
    state.Completed = true;
}

void Start(ReviewState& state, const ViewSurfaces& view)
{
    if (view.pathText->IsEmpty()) {
        view.messages->Error(kNoSourceDirectory);
        return;
    }
    // Temporary files left by killed rewrites, of this instance or another
    // that is gone, are of no use to anyone.
    platform::RemoveLeftoverTemporaryFiles(view.directory->Path());
    state.FileIndex = 0;
    state.Completed = false;
    state.LogNames.Forget();
    view.progress->SetRange(0, view.fileList->Count());
    if (state.CheckedLog.IsOpen())
        state.CheckedLog.Close();
    OpenNextLog(state, view);
    // A folder without logs has been reported once; there is nothing to search.
    if (!state.Completed)
        FindNextNil(state, view);
}

void NextNil(ReviewState& state, const ViewSurfaces& view)
{
    if (view.pathText->IsEmpty()) {
        view.messages->Error(kNoSourceDirectory);
        return;
    }
    FindNextNil(state, view);
}

void OpenNextLog(ReviewState& state, const ViewSurfaces& view)
{
    for (;;) {
        if (state.FileIndex > view.fileList->Count() - 1) {
            ReportCompletion(state, view);
            return;
        }
        state.SourceDir = view.directory->Path();
        const std::string entry = view.fileList->At(state.FileIndex);
        if (!NamesLog(entry)) {
            ++state.FileIndex;
            continue;
        }
        view.progress->SetPosition(state.FileIndex);
        // The entry as listed: only the test above uses the lower-cased name.
        state.CheckedLog.Open(platform::JoinPath(state.SourceDir, entry));
        ++state.FileIndex;
        return;
    }
}

} // namespace review
