#include "windows/folder/Unit2.h"

#include "windows/folder/folder_directory_view.h"
#include "windows/folder/folder_drive_choice.h"
#include "windows/folder/folder_file_list.h"
#include "windows/folder/folder_names.h"
#include "ui_Unit2.h"

#include "windows/main/Unit1.h"
#include "windows/default_error_handler.h"
#include "windows/line_edit_text.h"
#include "windows/window_font.h"
#include "windows/window_keys.h"
#include "platform/drives.h"
#include "platform/folders.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QShortcut>

namespace windows {

namespace {

// How the path text shows a folder's raw bytes and reads what is typed.
const LineEditText::Coding kPathCoding{&ShownName, &TypedName};

} // namespace

TForm2::TForm2(TForm1* mainForm, FolderWindowSources sources, QWidget* parent)
    : QWidget(parent, Qt::Window), ui_(std::make_unique<Ui::TForm2>()), mainForm_(mainForm),
      sources_(std::move(sources))
{
    ui_->setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(449, 332);
    // The form's face, "MS Sans Serif", 11 pixels high.
    setFont(WithFallback(font(), 11));
    // The labels take the size of their captions, from the form's places.
    for (QLabel* label : {ui_->Label1, ui_->Label2, ui_->Label3, ui_->Label4})
        label->adjustSize();
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    // The focus starts where the tab order does, at the directory view;
    // without this the window would give it to the path text, made first.
    ui_->DirectoryListBox1->setFocus();

    startFolder_ = platform::WithoutTrailingSeparator(sources_.startFolder.empty() ? platform::CurrentFolder()
                                                                                   : sources_.startFolder);
    pathText_ = std::make_unique<LineEditText>(ui_->Edit1, kPathCoding);

    ui_->DriveComboBox2->onChange = [this] { Run([this] { DriveComboBox2Change(); }); };
    ui_->DirectoryListBox1->onChange = [this] { DirectoryListBox1Change(); };
    ui_->DirectoryListBox1->onEnter = [this](const std::string& folder) {
        Run([this, folder] { ui_->DirectoryListBox1->SetDirectory(folder); });
    };
    connect(ui_->Button1, &QPushButton::clicked, this, [this] { Run([this] { Button1Click(); }); });
    connect(ui_->Button2, &QPushButton::clicked, this, [this] { Run([this] { Button2Click(); }); });
    // Enter presses the focused button; Escape closes the window as its Exit
    // does (a drive choice's open list takes Escape first).
    PressFocusedButtonOnEnter(this);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] { Run([this] { Button2Click(); }); });

    FormCreate();
}

TForm2::~TForm2() = default;

QLineEdit* TForm2::Edit1() const { return ui_->Edit1; }
FolderDirectoryView* TForm2::DirectoryListBox1() const { return ui_->DirectoryListBox1; }
FolderFileList* TForm2::FileListBox1() const { return ui_->FileListBox1; }
FolderDriveChoice* TForm2::DriveComboBox2() const { return ui_->DriveComboBox2; }

review::TextLineSurface& TForm2::PathText() { return *pathText_; }
review::DirectorySurface& TForm2::Directory() { return *ui_->DirectoryListBox1; }
review::FileListSurface& TForm2::FileList() { return *ui_->FileListBox1; }

void TForm2::Run(const std::function<void()>& handler)
{
    RunGuarded(this, handler);
}

void TForm2::ShowOrRaise()
{
    const bool first = !shownBefore_;
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (first) {
        if (screen) {
            const QRect area = screen->availableGeometry();
            move(area.center() - QPoint(width() / 2, height() / 2));
        }
    } else if (isHidden()) {
        move(leftAt_);
    }
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    // The frame, known once the window is shown where the system draws it
    // at once (Windows), is centred rather than the form inside it.
    if (first && screen) {
        const QPoint off = screen->availableGeometry().center() - frameGeometry().center();
        // (A pixel's rounding of the centres is no frame.)
        if (qAbs(off.x()) > 1 || qAbs(off.y()) > 1)
            move(pos() + off);
    }
    raise();
    activateWindow();
}

void TForm2::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    shownBefore_ = true;
    if (!viewsCreated_) {
        viewsCreated_ = true;
        CreateViews();
    }
}

void TForm2::hideEvent(QHideEvent* event)
{
    leftAt_ = pos();
    QWidget::hideEvent(event);
}

void TForm2::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->ignore();
}

void TForm2::CreateViews()
{
    std::vector<platform::Drive> volumes = platform::ListDrives(sources_.mountTable);
    int start = platform::DriveIndexOf(volumes, startFolder_);
    if (start < 0) {
        // No drive list to go by: the tree holding the folder is one drive.
        volumes.insert(volumes.begin(),
                       platform::Drive{platform::RootOf(startFolder_), {}, {}, platform::DriveKind::Disk});
        start = std::max(0, platform::DriveIndexOf(volumes, startFolder_));
    }
    const std::string drive = volumes[size_t(start)].root;
    ui_->DriveComboBox2->Create(std::move(volumes), start);
    Run([&] {
        ui_->DirectoryListBox1->Create(drive, startFolder_);
        ui_->FileListBox1->SetDirectory(startFolder_);
        // The drive choice's window is made now, and it raises its change event.
        DriveComboBox2Change();
    });
}

void TForm2::FormCreate()
{
    pathText_->Clear();
}

void TForm2::DriveComboBox2Change()
{
    FolderDirectoryView* view = ui_->DirectoryListBox1;
    view->SetDrive(ui_->DriveComboBox2->Drive());
    view->Update();
    ui_->FileListBox1->SetDirectory(view->Folder());
}

void TForm2::DirectoryListBox1Change()
{
    FolderDirectoryView* view = ui_->DirectoryListBox1;
    ui_->FileListBox1->SetDirectory(view->Folder());
    pathText_->SetText(view->Path());
}

void TForm2::Button1Click()
{
    hide();
    if (mainForm_)
        mainForm_->ClickStart();
}

void TForm2::Button2Click()
{
    hide();
}

void TForm2::FormClose()
{
    // Closing from the title bar only hides the window, so that the main
    // window's Select and the review go on finding its views as they were.
    hide();
}

} // namespace windows
