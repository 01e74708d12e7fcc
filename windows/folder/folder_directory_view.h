#pragma once

#include "platform/io_error.h"
#include "review/review_state.h"

#include <QListWidget>

#include <functional>
#include <string>
#include <vector>

namespace windows {

// The folder window's directory view: a list, not a tree. From the top: the
// root of the drive, each folder on the way down, the current folder
// (selected), then the current folder's subfolders without hidden ones,
// ordered ignoring letter case. A click only selects; a double-click, or
// Enter on the selected entry, asks to enter that folder.
//
// Paths are raw bytes. A drive is a mounted volume; its root is the mount
// point. The path of a drive's root ends in a separator ("/media/usb/",
// "C:\\"), that of any other folder does not.
class FolderDirectoryView : public QListWidget, public review::DirectorySurface {
    Q_OBJECT
public:
    explicit FolderDirectoryView(QWidget* parent = nullptr);

    // Makes the view for the first time, at `folder` on the drive whose root
    // is `drive`, without raising the change event. Raises the I/O error of
    // a folder that cannot be entered.
    void Create(const std::string& drive, const std::string& folder);

    // Makes `folder`, on the current drive, the current folder. Nothing
    // happens when it already is; otherwise the list is rebuilt and the
    // change event raised. A folder that cannot be entered raises the I/O
    // error "I/O error %d" with the system's error number, and the view
    // keeps its folder.
    void SetDirectory(const std::string& folder);

    // Sets the drive. When it differs from the current folder's drive the
    // view moves to that drive's root as SetDirectory does; failing, it
    // keeps its drive and folder.
    void SetDrive(const std::string& root);

    // Rebuilds the list for the current folder and raises the change event.
    void Update();

    // The current folder as the path text shows it.
    std::string Path() const override;
    const std::string& Folder() const { return folder_; }
    const std::string& Drive() const { return drive_; }

    // The folder an entry stands for, raw bytes.
    std::string EntryFolder(int row) const;

    // The change event; exceptions from it go on up to the caller.
    std::function<void()> onChange;
    // Called with the entry's folder on a double-click or Enter. The window
    // runs it under its error handler.
    std::function<void(const std::string&)> onEnter;

    static constexpr int kIndentPerLevel = 8;
    static constexpr int kEntryHeight = 16;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // Fills the list for `folder` on `drive`; raises before anything changes.
    void Build(const std::string& drive, const std::string& folder);
    void RequestEnter(int row);

    std::string drive_;
    std::string folder_;
    bool created_ = false;
};

} // namespace windows
