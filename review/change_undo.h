#pragma once

#include "platform/file_snapshot.h"
#include "review/review_state.h"

#include <string>
#include <string_view>
#include <vector>

// Taking back Change. The main window owns one ChangeUndo for the program's
// run and sends every Change through it:
//
//   Change pressed         undo.ChangeWithUndo(state, view);
//   Undo pressed (Ctrl+Z)  undo.Undo(state, view);      enabled while CanUndo()
//   Start, Next NIL_       undo.Forget();  before the operation runs
//
// The Changes made since the record was shown are taken back newest first.
// Taking one back returns the correspondent log file and the missed list it
// corrected to what they held before, byte for byte (a missed list that the
// Change deleted is written again), and puts the old line back into the log
// list, selected. Files are written by the crash-safe rewrite. Nothing is
// kept on disk: the history ends with the program.
namespace review {

// The error dialog's text when a file has been changed since the Change.
inline constexpr std::string_view kUndoRefused =
    "The log or the missed list was changed by another program; the change cannot be undone.";

class ChangeUndo {
public:
    // Drops the whole history.
    void Forget();

    // Runs ChangeDescription unchanged: the same list, files, boxes and
    // errors. Before it runs, the shown log (state.ShownLog) and the missed
    // list the Change will correct are read; afterwards what the Change left
    // of them is noted, also when it failed part way (an error raised by
    // ChangeDescription passes on unchanged once that is noted, so a log
    // rewritten before the missed list failed can still be taken back).
    // Nothing is noted when ChangeDescription changes nothing and fails or
    // refuses (no selected line, a line without review marker). When a file
    // cannot be read beforehand, the history is dropped: neither that Change
    // nor those before it can be undone.
    void ChangeWithUndo(ReviewState& state, const ViewSurfaces& view);

    // True while a Change is waiting to be taken back.
    bool CanUndo() const { return !history_.empty(); }
    // The number of Changes waiting to be taken back.
    size_t Depth() const { return history_.size(); }

    // Takes back the newest Change. With nothing to take back, does nothing.
    // When the log or the missed list is not what that Change left (another
    // program has written, replaced or deleted it: its size, modification
    // time, identity or content differ), nothing is changed, the error
    // dialog says kUndoRefused, and the Change stays in the history. When the
    // log list no longer shows the log the Change was made in, nothing is
    // changed and the history is dropped. A file that cannot be written
    // raises platform::IoError; what was restored before stays restored,
    // and a further Undo completes the rest.
    void Undo(ReviewState& state, const ViewSurfaces& view);

private:
    // One file as it was before a Change and as the Change left it.
    struct FileVersion {
        std::string path;          // as found on disk when the Change began
        platform::FileStamp before; // when the Change began
        std::string bytes;         // content before the Change
        platform::FileStamp left;  // as the Change left it (or as undo restored it)
        size_t leftHash = 0;       // of the content the Change left
        bool changed = false;      // content or existence differ from before
    };
    struct Entry {
        std::string shownLog;   // state.ShownLog at the Change
        std::string workedCall; // whose missed list the Change corrects
        int index = -1;         // the re-marked entry of the log list
        std::string oldLine;
        std::string newLine;
        bool lineRestored = false;
        FileVersion log;
        FileVersion missed;
    };

    static FileVersion ReadBefore(const std::string& path);
    static void NoteLeft(FileVersion& file);
    static bool StillAsLeft(const FileVersion& file);
    // Puts back the content of `file` before its Change and makes the older
    // Changes of that file expect what is there now.
    void Restore(FileVersion& file, size_t entry);

    std::vector<Entry> history_; // oldest first
};

} // namespace review
