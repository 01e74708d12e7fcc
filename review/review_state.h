#pragma once

#include "platform/file_snapshot.h"
#include "platform/file_system.h"
#include "platform/text_file.h"
#include "review/line_sequence.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The state of a review run and the view surfaces: the few operations the
// engine performs on the windows' controls. The windows implement them over
// their widgets; the tests implement them headless.
namespace review {

// A single-line text: the main window's top line, the folder window's path.
class TextLineSurface {
public:
    virtual ~TextLineSurface() = default;
    virtual std::string Text() const = 0;
    virtual void SetText(std::string text) = 0;
    virtual bool IsEmpty() const = 0;
    void Clear() { SetText({}); }
};

// An ordered list of lines of raw bytes with at most one selected entry:
// the log list and the scratch list.
class LineListSurface {
public:
    virtual ~LineListSurface() = default;
    virtual int Count() const = 0;
    // Raises platform::ListIndexError for an index outside the list. The
    // view holds while the list is not changed.
    virtual std::string_view At(int index) const = 0;
    virtual void Append(std::string line) = 0;
    virtual void Insert(int index, std::string line) = 0;
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;
    // Replaces the whole content by `lines`, moved in; nothing selected.
    virtual void Assign(std::vector<std::string>&& lines) = 0;
    // Replaces the whole content by the lines of `block`, which the list
    // keeps as it is (no line is copied); nothing selected.
    virtual void AssignBlock(std::shared_ptr<const platform::LineBlock> block) = 0;
    // The lines as the list holds them now.
    virtual const LineSequence& Lines() const = 0;
    // -1 when nothing is selected.
    virtual int SelectedIndex() const = 0;
    // Selects the entry and scrolls it into view; -1 selects nothing.
    virtual void SetSelectedIndex(int index) = 0;
    // Index of the first entry equal to `text` ignoring ASCII letter case,
    // -1 when there is none.
    virtual int IndexOfIgnoringCase(std::string_view text) const = 0;
};

class ProgressSurface {
public:
    virtual ~ProgressSurface() = default;
    virtual void SetRange(int minimum, int maximum) = 0;
    virtual void SetPosition(int position) = 0;
    virtual int Minimum() const = 0;
    virtual int Maximum() const = 0;
    virtual int Position() const = 0;
};

// The review-code choice.
class CodeChoiceSurface {
public:
    virtual ~CodeChoiceSurface() = default;
    virtual int Count() const = 0;
    // -1 when no entry is selected.
    virtual int SelectedIndex() const = 0;
    virtual void SetSelectedIndex(int index) = 0;
    // The entry's text; the empty text for -1 (no selection), never an error.
    virtual std::string EntryAt(int index) const = 0;
};

// Modal boxes: they return once the operator has closed them.
class MessageSurface {
public:
    virtual ~MessageSurface() = default;
    // Information icon, OK button, the given caption.
    virtual void Information(std::string_view text, std::string_view caption) = 0;
    // Caption "Error", error icon, OK button.
    virtual void Error(std::string_view text) = 0;
    // Question icon, Yes and No buttons, the given caption; true for Yes.
    virtual bool Question(std::string_view text, std::string_view caption) = 0;
    // Question icon, one button per caption of `buttons` in their order (the
    // first the default), the given caption; gives the index of the button
    // pressed, `escape` when the box is closed with Esc or its title bar.
    virtual int Choose(std::string_view text, std::string_view caption, const std::vector<std::string>& buttons,
                       int escape) = 0;
};

// The main window as a whole.
class WindowSurface {
public:
    virtual ~WindowSurface() = default;
    // Draws the window at once, before the operation goes on.
    virtual void RepaintNow() = 0;
    // Called by a walk between its logs and between the records it passes
    // over: lets the window draw and take the operator's keys while a long
    // walk runs. False when the operator has stopped the walk: it then ends
    // where it is.
    virtual bool WalkGoesOn() { return true; }
};

// The folder window's directory view: the folder it shows.
class DirectorySurface {
public:
    virtual ~DirectorySurface() = default;
    virtual std::string Path() const = 0;
};

// The folder window's file list: bare file names as raw bytes.
class FileListSurface {
public:
    virtual ~FileListSurface() = default;
    virtual int Count() const = 0;
    // Raises platform::ListIndexError for an index outside the list.
    virtual std::string At(int index) const = 0;
};

// Every surface the engine works on, by its role.
struct ViewSurfaces {
    // Main window.
    TextLineSurface* topLine = nullptr;
    LineListSurface* logList = nullptr;
    ProgressSurface* progress = nullptr;
    CodeChoiceSurface* codeChoice = nullptr;
    LineListSurface* scratchList = nullptr;
    MessageSurface* messages = nullptr;
    WindowSurface* window = nullptr;
    // Folder window.
    TextLineSurface* pathText = nullptr;
    DirectorySurface* directory = nullptr;
    FileListSurface* fileList = nullptr;
};

// The fingerprint of the shown log's file. Taken from a block just read,
// its hash is the block's, computed when it is first asked for: showing a
// log costs no pass over it for a Change that may never come.
class ShownFingerprint {
public:
    ShownFingerprint& operator=(const platform::FileFingerprint& known)
    {
        known_ = known;
        block_.reset();
        return *this;
    }
    // The file the block was read from, as it was read.
    void FromBlock(std::shared_ptr<const platform::LineBlock> block)
    {
        known_ = {block->Stamp(), 0};
        block_ = std::move(block);
    }
    void Clear() { *this = platform::FileFingerprint{}; }
    const platform::FileFingerprint& Get() const
    {
        if (block_) {
            known_.hash = block_->Hash();
            block_.reset();
        }
        return known_;
    }
    bool operator==(const platform::FileFingerprint& other) const { return Get() == other; }

private:
    mutable platform::FileFingerprint known_;
    mutable std::shared_ptr<const platform::LineBlock> block_;
};

// The state of one review run. The program owns one for its whole run.
struct ReviewState {
    // Folder of the logs, copied from the directory view at each walk step.
    std::string SourceDir;
    // Index of the next file-list entry the walk takes.
    std::int32_t FileIndex = 0;
    // The log being scanned; stays open between operations.
    platform::TextFileReader CheckedLog;
    // The last line read from CheckedLog, upper-cased.
    std::string CurrentLine;
    // The last record's correspondent: call in file-name form, and its log.
    std::string CorrCall;
    std::string CorrLog;
    // The log the log list holds, and its station's call in file-name form.
    // They follow CorrLog and CorrCall once that log has been read whole, so
    // a failed search never makes Change write one station's lines into
    // another station's file.
    std::string ShownLog;
    std::string ShownCall;
    // The shown log's file as the list was read from it (or last written):
    // Change writes over nothing else.
    ShownFingerprint ShownFile;
    // Set when "All files checked!" has been reported; cleared by Start.
    bool Completed = false;
    // The names of the folder, for finding correspondents' logs ignoring
    // letter case; listed again from each Start.
    platform::FolderNames LogNames;
};

} // namespace review
