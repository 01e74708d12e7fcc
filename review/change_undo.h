#pragma once

#include "platform/file_snapshot.h"
#include "review/change_record.h"
#include "review/messages.h"
#include "review/review_state.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Taking back Change, newest first, byte for byte, in memory only. Every
// Change goes through ChangeWithUndo; Start and Next NIL_ call Forget first.
namespace review {

class ChangeUndo {
public:
    // Drops the whole history.
    void Forget();

    // Runs ChangeDescription unchanged (errors pass on) and keeps what the
    // files held before its writes, as its record says it touched them, also
    // when it failed part way. `observer` is told of the Change as well.
    // A file that cannot be read beforehand drops the whole history, and
    // once the log is written an information box says so.
    void ChangeWithUndo(ReviewState& state, const ViewSurfaces& view, ChangeObserver* observer = nullptr);

    // True while a Change is waiting to be taken back.
    bool CanUndo() const { return !history_.empty(); }
    // The number of Changes waiting to be taken back.
    size_t Depth() const { return history_.size(); }

    // Takes back the newest Change. A file no longer as that Change left it
    // refuses with kUndoRefused, changing nothing; a log list that moved on
    // drops the history. A failed write raises; a further Undo completes it.
    void Undo(ReviewState& state, const ViewSurfaces& view);

private:
    // One file as it was before a Change and as the Change left it. The
    // content before is kept in one of three forms: the bytes read then; or,
    // for the shown log, the block the log list was read from, when the
    // file still held it; or the log list's lines, each followed by CR LF,
    // when the file held those (as an earlier Change wrote it), `bytes` then
    // holding what followed them from a Ctrl-Z on. The last two share what
    // the log list holds instead of a second copy of the log.
    struct FileVersion {
        std::string path;          // as found on disk when the Change began
        platform::FileStamp before; // when the Change began
        std::string bytes;         // content before the Change (with `lines`: the tail)
        std::shared_ptr<const platform::LineBlock> block;
        std::optional<LineSequence> lines;
        platform::FileStamp left;  // as the Change left it (or as undo restored it)
        std::uint64_t leftHash = 0; // of the content the Change left
        bool changed = false;      // the Change wrote or erased it
    };
    struct Entry {
        std::string shownLog; // state.ShownLog at the Change
        int index = -1;       // the re-marked entry of the log list
        std::string oldLine;
        std::string newLine;
        bool lineRestored = false;
        FileVersion log;
        FileVersion missed;
    };

    class Recorder;

    static FileVersion ReadBefore(const std::string& path);
    // The shown log before the Change: as ReadBefore, but kept as the log
    // list's block or lines where the file holds them. `listBefore` is the
    // log list as it was before the Change re-marked its line.
    static FileVersion ReadLogBefore(const std::string& path, const LineSequence& listBefore);
    static std::uint64_t HashBefore(const FileVersion& file);
    static void NoteLeft(FileVersion& file, bool changed);
    static bool StillAsLeft(const FileVersion& file);
    // Puts back the content of `file` before its Change and makes the older
    // Changes of that file expect what is there now; gives what was written.
    platform::FileFingerprint Restore(FileVersion& file, size_t entry, const std::string& folder);

    std::vector<Entry> history_; // oldest first
};

} // namespace review
