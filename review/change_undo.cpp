// Taking back Change: what the files held before it, what it left, and
// putting the former back.

#include "review/change_undo.h"

#include "platform/file_system.h"
#include "platform/safe_rewrite.h"
#include "review/log_line.h"
#include "review/review.h"

#include <exception>
#include <functional>
#include <optional>

namespace review {

namespace {

size_t HashOf(std::string_view bytes)
{
    return std::hash<std::string_view>{}(bytes);
}

} // namespace

void ChangeUndo::Forget()
{
    history_.clear();
}

ChangeUndo::FileVersion ChangeUndo::ReadBefore(const std::string& path)
{
    FileVersion file;
    file.path = platform::ResolvePath(path);
    file.before = platform::StampOf(file.path);
    if (file.before.exists)
        file.bytes = platform::ReadFileBytes(file.path);
    return file;
}

void ChangeUndo::NoteLeft(FileVersion& file)
{
    file.left = platform::StampOf(file.path);
    if (file.left.exists) {
        const std::string bytes = platform::ReadFileBytes(file.path);
        file.leftHash = HashOf(bytes);
        file.changed = !file.before.exists || bytes != file.bytes;
    } else {
        file.leftHash = 0;
        file.changed = file.before.exists;
    }
}

bool ChangeUndo::StillAsLeft(const FileVersion& file)
{
    if (!(platform::StampOf(file.path) == file.left))
        return false;
    return !file.left.exists || HashOf(platform::ReadFileBytes(file.path)) == file.leftHash;
}

void ChangeUndo::ChangeWithUndo(ReviewState& state, const ViewSurfaces& view)
{
    // What the Change is about to touch. Change refuses a missing selection
    // and a line without marker before it changes anything: nothing to note.
    std::optional<Entry> entry;
    const LineListSurface& list = *view.logList;
    const int k = list.SelectedIndex();
    if (k >= 0 && k < list.Count() && MarkerPosition(list.At(k)) != 0) {
        const std::string& old = list.At(k);
        // The line Change will make, for the worked call it will name (the
        // same as the old line's unless that field reaches into the marker).
        std::string changed = old.substr(0, MarkerPosition(old) - 1);
        changed += kMarkerWritten;
        changed += view.codeChoice->EntryAt(view.codeChoice->SelectedIndex());
        try {
            Entry e;
            e.shownLog = state.ShownLog;
            e.workedCall = ExtractWorkedCall(changed);
            e.index = k;
            e.oldLine = old;
            e.log = ReadBefore(state.ShownLog);
            e.missed = ReadBefore(ShownMissedListPath(state, e.workedCall));
            entry = std::move(e);
        } catch (const std::exception&) {
            // A file that cannot be read now cannot be put back later, nor
            // the older Changes past this one; the Change itself goes ahead
            // as always.
            Forget();
        }
    }

    // Notes what the Change left; drops the history when that cannot be
    // told, since the older Changes cannot be taken back past this one.
    const auto note = [&](bool completed) {
        if (!entry)
            return;
        try {
            Entry& e = *entry;
            if (e.index >= list.Count() || ExtractWorkedCall(list.At(e.index)) != e.workedCall) {
                Forget();
                return;
            }
            e.newLine = list.At(e.index);
            NoteLeft(e.log);
            NoteLeft(e.missed);
            if (completed || e.newLine != e.oldLine || e.log.changed || e.missed.changed)
                history_.push_back(std::move(e));
        } catch (const std::exception&) {
            Forget();
        }
    };

    try {
        ChangeDescription(state, view);
    } catch (...) {
        note(false);
        throw;
    }
    note(true);
}

void ChangeUndo::Restore(FileVersion& file, size_t entry)
{
    if (file.changed) {
        if (file.before.exists)
            platform::RewriteFileBytes(file.path, file.bytes);
        else
            platform::EraseFile(file.path);
        file.changed = false;
        file.left = platform::StampOf(file.path);
        file.leftHash = file.left.exists ? HashOf(file.bytes) : 0;
    }
    // An older Change that left this file as this one found it now finds it
    // as it is after the restore (rewritten, so with a new time).
    for (size_t i = 0; i < entry; ++i) {
        for (FileVersion* older : {&history_[i].log, &history_[i].missed}) {
            if (older->path == file.path && older->left == file.before)
                older->left = file.left;
        }
    }
}

void ChangeUndo::Undo(ReviewState& state, const ViewSurfaces& view)
{
    if (history_.empty())
        return;
    const size_t newest = history_.size() - 1;
    Entry& e = history_[newest];
    LineListSurface& list = *view.logList;

    const std::string& expected = e.lineRestored ? e.oldLine : e.newLine;
    if (state.ShownLog != e.shownLog || e.index >= list.Count() || list.At(e.index) != expected) {
        // The log list has moved on without Forget(): nothing here to undo.
        Forget();
        return;
    }
    if (!StillAsLeft(e.log) || !StillAsLeft(e.missed)) {
        view.messages->Error(kUndoRefused);
        return;
    }

    // The log first, then the line that shows it, then the missed list: an
    // error on the way leaves the list in step with the log file, and the
    // entry says what is left to do.
    Restore(e.log, newest);
    if (!e.lineRestored) {
        list.Insert(e.index, e.oldLine);
        list.Delete(e.index + 1);
        e.lineRestored = true;
    }
    list.SetSelectedIndex(e.index);
    Restore(e.missed, newest);
    history_.pop_back();
}

} // namespace review
