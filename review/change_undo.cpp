// Taking back Change: what the files held before it, what it left, and
// putting the former back.

#include "review/change_undo.h"

#include "platform/file_lock.h"
#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/line_block.h"
#include "platform/safe_rewrite.h"
#include "review/review.h"

#include <exception>
#include <functional>
#include <new>
#include <optional>

namespace review {

namespace {

using platform::HashOf;

// The hash of the lines, each followed by CR LF, then the tail, as a
// rewrite writes them.
std::uint64_t HashOfLines(const LineSequence& lines, std::string_view tail)
{
    platform::ContentHash hash;
    for (size_t i = 0; i < lines.size(); ++i) {
        hash.Add(lines[i]);
        hash.Add("\r\n");
    }
    hash.Add(tail);
    return hash.Value();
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

ChangeUndo::FileVersion ChangeUndo::ReadLogBefore(const std::string& path, const LineSequence& listBefore)
{
    FileVersion file;
    file.path = platform::ResolvePath(path);
    file.before = platform::StampOf(file.path);
    if (!file.before.exists)
        return file;
    // The file is read piece by piece for its hash, never whole.
    const std::uint64_t hash = platform::HashFile(file.path);
    const std::shared_ptr<const platform::LineBlock>& block = listBefore.Block();
    if (block && block->Path() == file.path && block->Stamp() == file.before && block->Hash() == hash) {
        file.block = block;
        return file;
    }
    // A Change writes back the bytes from the Ctrl-Z on that the list's
    // block was read with.
    const std::string_view tail = CtrlZTail(block.get());
    if (HashOfLines(listBefore, tail) == hash) {
        file.lines = listBefore;
        file.bytes = tail;
        return file;
    }
    file.bytes = platform::ReadFileBytes(file.path);
    return file;
}

std::uint64_t ChangeUndo::HashBefore(const FileVersion& file)
{
    if (file.block)
        return file.block->Hash();
    if (file.lines)
        return HashOfLines(*file.lines, file.bytes);
    return HashOf(file.bytes);
}

void ChangeUndo::NoteLeft(FileVersion& file, bool changed)
{
    file.changed = changed;
    file.left = platform::StampOf(file.path);
    file.leftHash = file.left.exists ? platform::HashFile(file.path) : 0;
}

bool ChangeUndo::StillAsLeft(const FileVersion& file)
{
    if (!(platform::StampOf(file.path) == file.left))
        return false;
    return !file.left.exists || platform::HashFile(file.path) == file.leftHash;
}

// Reads the files as the Change is about to write them and notes, from its
// record, what it did to them; passes both events on.
class ChangeUndo::Recorder : public ChangeObserver {
public:
    Recorder(ChangeUndo& undo, const LineListSurface& list, ChangeObserver* next)
        : undo_(undo), list_(list), next_(next)
    {
    }

    void ChangeBegun(const ChangeRecord& record) override
    {
        const std::string* reading = &record.logPath;
        try {
            Entry e;
            e.shownLog = record.logPath;
            e.index = record.index;
            e.oldLine = record.oldLine;
            e.newLine = record.newLine;
            // The list has the new line already; before the Change it had
            // the old one there.
            LineSequence listBefore = list_.Lines();
            if (record.index >= 0 && size_t(record.index) < listBefore.size()) {
                listBefore.Insert(size_t(record.index), record.oldLine);
                listBefore.Erase(size_t(record.index) + 1);
            }
            e.log = ReadLogBefore(record.logPath, listBefore);
            reading = &record.missedPath;
            e.missed = ReadBefore(record.missedPath);
            entry_ = std::move(e);
        } catch (const std::bad_alloc&) {
            NoCopy(kNoUndoMemory, *reading);
        } catch (const std::exception& e) {
            NoCopy(FillIn(kNoUndoCopy, "%e", e.what()), *reading);
        }
        if (next_)
            next_->ChangeBegun(record);
    }

    // Why the Change cannot be undone, when it cannot.
    const std::string& NoUndo() const { return noUndo_; }

    void ChangeEnded(const ChangeRecord& record) override
    {
        if (next_)
            next_->ChangeEnded(record);
        if (!entry_)
            return;
        try {
            Entry& e = *entry_;
            const MissedListOutcome m = record.missed;
            // A Change that stopped before the log was replaced has put the
            // list back as it was and touched no file: nothing to take back.
            if (record.logRewritten) {
                NoteLeft(e.log, true);
                NoteLeft(e.missed, m == MissedListOutcome::EntryRemoved || m == MissedListOutcome::NoEntry ||
                                       m == MissedListOutcome::Erased);
                undo_.history_.push_back(std::move(e));
            }
        } catch (const std::exception&) {
            undo_.Forget();
        }
        entry_.reset();
    }

private:
    // A file that cannot be read now cannot be put back later, nor the
    // older Changes past this one; the Change itself goes ahead.
    void NoCopy(std::string_view text, const std::string& path)
    {
        undo_.Forget();
        noUndo_ = FillIn(text, "%s", platform::NameOf(path));
    }

    ChangeUndo& undo_;
    const LineListSurface& list_;
    ChangeObserver* next_;
    std::optional<Entry> entry_;
    std::string noUndo_;
};

void ChangeUndo::ChangeWithUndo(ReviewState& state, const ViewSurfaces& view, ChangeObserver* observer)
{
    Recorder recorder(*this, *view.logList, observer);
    ChangeRecord record;
    // Said once the Change is over, before any error it raises is shown.
    const auto tell = [&] {
        if (record.logRewritten && !recorder.NoUndo().empty())
            view.messages->Information(recorder.NoUndo(), kNoUndoCaption);
    };
    try {
        ChangeDescription(state, view, record, &recorder);
    } catch (...) {
        tell();
        throw;
    }
    tell();
}

platform::FileFingerprint ChangeUndo::Restore(FileVersion& file, size_t entry, const std::string& folder)
{
    platform::FileFingerprint restored;
    if (file.changed) {
        if (!file.before.exists) {
            platform::EraseFile(file.path, folder);
        } else if (file.block) {
            restored = platform::RewriteFileBytes(file.path, file.block->Bytes(), folder);
        } else if (file.lines) {
            const LineSequence& lines = *file.lines;
            restored = platform::RewriteTextFile(
                file.path, lines.size(), [&lines](size_t i) { return lines[i]; }, file.bytes, folder);
        } else {
            restored = platform::RewriteFileBytes(file.path, file.bytes, folder);
        }
        file.changed = false;
        file.left = platform::StampOf(file.path);
        file.leftHash = file.left.exists ? HashBefore(file) : 0;
    }
    // An older Change that left this file as this one found it now finds it
    // as it is after the restore (rewritten, so with a new time).
    for (size_t i = 0; i < entry; ++i) {
        for (FileVersion* older : {&history_[i].log, &history_[i].missed}) {
            if (older->path == file.path && older->left == file.before)
                older->left = file.left;
        }
    }
    return restored;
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
    // Locked as Change locks them, so that no other instance writes between
    // the look and the restore; a way that cannot be followed gives its
    // error when the file is written.
    const std::string folder = platform::FolderOf(e.shownLog);
    platform::FileLock logLock, missedLock;
    try {
        logLock = platform::FileLock::Take(e.log.path, folder);
        missedLock = platform::FileLock::Take(e.missed.path, folder);
    } catch (const platform::IoError& error) {
        if (error.code() == platform::kLockViolation)
            throw; // held by another program: nothing is written
    }
    if (!StillAsLeft(e.log) || !StillAsLeft(e.missed)) {
        // No lock is held across a box: another instance would wait on it.
        logLock = platform::FileLock();
        missedLock = platform::FileLock();
        view.messages->Error(kUndoRefused);
        return;
    }

    // The log first, then the line that shows it, then the missed list: an
    // error on the way leaves the list in step with the log file, and the
    // entry says what is left to do.
    const bool logChanged = e.log.changed;
    const platform::FileFingerprint restored = Restore(e.log, newest, folder);
    if (logChanged)
        state.ShownFile = restored; // the list shows that file again
    if (!e.lineRestored) {
        list.Insert(e.index, e.oldLine);
        list.Delete(e.index + 1);
        e.lineRestored = true;
    }
    list.SetSelectedIndex(e.index);
    Restore(e.missed, newest, folder);
    history_.pop_back();
}

} // namespace review
