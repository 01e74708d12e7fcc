// A jump to a record: the walk set to stop at it.

#include "review/record_jump.h"

#include "platform/file_system.h"
#include "review/journaled_review.h"
#include "review/review.h"

namespace review {

void ShowRecordAt(ReviewState& state, const ViewSurfaces& view, int fileIndex, size_t line)
{
    if (view.pathText->IsEmpty()) {
        view.messages->Error(kNoSourceDirectory);
        return;
    }
    // Raises the list-index error for an entry that is no longer there.
    const std::string entry = view.fileList->At(fileIndex);
    if (state.CheckedLog.IsOpen())
        state.CheckedLog.Close();
    state.Completed = false;
    state.SourceDir = view.directory->Path();
    view.progress->SetRange(0, view.fileList->Count());
    view.progress->SetPosition(fileIndex);
    state.CheckedLog.Open(platform::JoinPath(state.SourceDir, entry));
    state.FileIndex = fileIndex + 1;
    std::string passed;
    while (state.CheckedLog.LinesRead() + 1 < line && !state.CheckedLog.Eof())
        state.CheckedLog.ReadLine(passed);
    FindNextNil(state, view);
}

void JournaledReview::ShowRecordAt(ReviewState& state, const ViewSurfaces& view, int fileIndex, size_t line)
{
    // A jump leaves the record shown as it was: open unless decided.
    ForgetUndo();
    Walk(state, view, [&] { review::ShowRecordAt(state, view, fileIndex, line); });
}

} // namespace review
