// A jump to a record: the walk set to stop at it.

#include "review/record_jump.h"

#include "platform/file_system.h"
#include "platform/io_error.h"
#include "review/journaled_review.h"
#include "review/review.h"

namespace review {

namespace {

// The file at `path` now, by its name; none when that cannot be told.
platform::FileStamp StampByName(const std::string& path)
{
    try {
        return platform::StampOf(path);
    } catch (const platform::IoError&) {
        return {};
    }
}

// Sets CheckedLog at the record's line, the log it reads being the file the
// pass read, unchanged: the log held open when it is that file and has not
// been written since it was opened (its buffer holds the file's bytes as
// they are), else the log opened anew. False, with the log open at its
// first line, when the log changed since the pass.
bool OpenAtRecord(platform::TextFileReader& log, const std::string& path, size_t line, const RecordOffset& at)
{
    const bool held =
        log.IsOpen() && log.Path() == path && StampKey(log.Opened()) == at.log && StampKey(StampByName(path)) == at.log;
    if (!held) {
        if (log.IsOpen())
            log.Close();
        log.Open(path);
        if (StampKey(log.Opened()) != at.log)
            return false;
    }
    log.SeekToLine(at.offset, line - 1);
    return true;
}

} // namespace

void ShowRecordAt(ReviewState& state, const ViewSurfaces& view, int fileIndex, size_t line, const RecordOffset* at)
{
    if (view.pathText->IsEmpty()) {
        view.messages->Error(kNoSourceDirectory);
        return;
    }
    // Raises the list-index error for an entry that is no longer there.
    const std::string entry = view.fileList->At(fileIndex);
    state.Completed = false;
    state.SourceDir = view.directory->Path();
    view.progress->SetRange(0, view.fileList->Count());
    view.progress->SetPosition(fileIndex);
    const std::string path = platform::JoinPath(state.SourceDir, entry);
    bool placed = false;
    if (at && at->log != 0 && line >= 1) {
        placed = OpenAtRecord(state.CheckedLog, path, line, *at);
    } else {
        if (state.CheckedLog.IsOpen())
            state.CheckedLog.Close();
        state.CheckedLog.Open(path);
    }
    state.FileIndex = fileIndex + 1;
    if (!placed) {
        std::string passed;
        while (state.CheckedLog.LinesRead() + 1 < line && !state.CheckedLog.Eof())
            state.CheckedLog.ReadLine(passed);
    }
    FindNextNil(state, view);
}

void JournaledReview::ShowRecordAt(ReviewState& state, const ViewSurfaces& view, int fileIndex, size_t line,
                                   const RecordOffset* at)
{
    // A jump leaves the record shown as it was: open unless decided.
    ForgetUndo();
    Walk(state, view, [&] { review::ShowRecordAt(state, view, fileIndex, line, at); });
}

} // namespace review
