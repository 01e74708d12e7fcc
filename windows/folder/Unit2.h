#pragma once

// The folder window: where the operator chooses the folder of logs. Its
// drive choice, directory view and file list show the machine's volumes and
// folders; its Select hides it and starts the review on the main window.

#include "platform/drives.h"
#include "review/review_state.h"

#include <QPoint>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QLineEdit;

namespace Ui {
class TForm2;
}

namespace windows {

class TForm1;
class FolderDirectoryView;
class FolderFileList;
class FolderDriveChoice;
class LineEditText;

// Where the folder window's views start and where it learns the volumes.
struct FolderWindowSources {
    // The folder the views start in; empty for the process's current folder.
    std::string startFolder;
    // The kernel's mount table.
    std::string mountTable = platform::kSystemDriveList;
};

class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(TForm1* mainForm, FolderWindowSources sources = {}, QWidget* parent = nullptr);
    ~TForm2() override;

    // Shows the window without making it modal, or brings it to the front.
    void ShowOrRaise();

    // The controls the engine reads.
    review::TextLineSurface& PathText();
    review::DirectorySurface& Directory();
    review::FileListSurface& FileList();

    // The handlers.
    void FormCreate();
    void DriveComboBox2Change();
    void DirectoryListBox1Change();
    void Button1Click();
    void Button2Click();
    void FormClose();

    const std::string& StartFolder() const { return startFolder_; }

    // The controls, by their names.
    QLineEdit* Edit1() const;
    FolderDirectoryView* DirectoryListBox1() const;
    FolderFileList* FileListBox1() const;
    FolderDriveChoice* DriveComboBox2() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Makes and fills the views the first time the window is shown.
    void CreateViews();
    // Runs a handler; what it raises goes to the application's error handler.
    void Run(const std::function<void()>& handler);

    std::unique_ptr<Ui::TForm2> ui_;
    std::unique_ptr<LineEditText> pathText_;
    TForm1* mainForm_;
    FolderWindowSources sources_;
    std::string startFolder_;
    bool shownBefore_ = false;
    bool viewsCreated_ = false;
    QPoint leftAt_;
};

} // namespace windows
