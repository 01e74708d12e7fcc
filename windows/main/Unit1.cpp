#include "windows/main/Unit1.h"

#include "windows/folder/Unit2.h"
#include "windows/main/combo_box_codes.h"
#include "windows/fixed_row_delegate.h"
#include "platform/io_error.h"
#include "windows/cp1250_text.h"
#include "windows/default_error_handler.h"
#include "windows/main/info_text.h"
#include "windows/line_edit_text.h"
#include "windows/main/list_view_lines.h"
#include "windows/main/log_list_model.h"
#include "windows/message_boxes.h"
#include "windows/window_text.h"
#include "windows/window_font.h"
#include "windows/main/progress_bar_range.h"
#include "review/likely_match.h"
#include "review/log_line.h"
#include "review/review.h"
#include "ui_Unit1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QShortcut>
#include <QItemSelectionModel>
#include <QListView>
#include <QToolTip>

#include <limits>

namespace windows {

namespace {

// Entry heights of the lists, in pixels.
constexpr int kLogListRowHeight = 15;
constexpr int kCodeChoiceRowHeight = 13;
// Widths of the status bar's two panels.
constexpr int kStatusPanelWidths[] = {226, 50};
// The window colour: the classic active-border grey.
const QColor kWindowColour(212, 208, 200);

// The key that takes back a Change.
const QKeySequence kUndoKey(Qt::CTRL | Qt::Key_Z);
const QKeySequence kNextMatchKey(Qt::CTRL | Qt::Key_Down);
const QKeySequence kPreviousMatchKey(Qt::CTRL | Qt::Key_Up);
const QKeySequence kWhyMatchKey(Qt::CTRL | Qt::Key_I);

// Lets the window's undo key through a text field, which would otherwise
// keep it for undoing its own typing: in this window Ctrl+Z always takes back
// a Change, wherever the focus is (the texts typed into the top line and the
// code choice's field are never read).
class UndoKeyPassage : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (QKeySequence(key->keyCombination()) == kUndoKey) {
                event->ignore();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// Draws the main window at once.
struct TForm1::WindowRepaint : review::WindowSurface {
    WindowRepaint(QWidget* window, ProgressBarRange* progress) : window(window), progress(progress) {}
    void RepaintNow() override
    {
        progress->Settle();
        window->repaint();
    }
    QWidget* window;
    ProgressBarRange* progress;
};

// What the engine sees before a folder window exists, or after it has gone:
// an empty path text, no folder, no files.
struct TForm1::NoFolderWindow {
    struct EmptyText : review::TextLineSurface {
        std::string Text() const override { return {}; }
        void SetText(std::string) override {}
        bool IsEmpty() const override { return true; }
    } pathText;
    struct Directory : review::DirectorySurface {
        std::string Path() const override { return {}; }
    } directory;
    struct Files : review::FileListSurface {
        int Count() const override { return 0; }
        std::string At(int index) const override { throw platform::ListIndexError(index); }
    } fileList;
};

TForm1::TForm1(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::TForm1>()), noFolderWindow_(std::make_unique<NoFolderWindow>())
{
    ui_->setupUi(this);
    setFixedSize(size());
    QPalette colours = palette();
    colours.setColor(QPalette::Window, kWindowColour);
    setPalette(colours);
    setAutoFillBackground(true);
    ApplyFonts();
    topLinePalette_ = ui_->Edit1->palette();

    // Start only ever runs through its click; the scratch list is never seen.
    ui_->Button1->hide();
    ui_->ListBox2->hide();

    for (const int width : kStatusPanelWidths) {
        auto* panel = new QLabel(ui_->StatusBar1);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setFixedWidth(width);
        ui_->StatusBar1->addWidget(panel);
    }

    // Log lines may be longer than a line edit takes by default.
    ui_->Edit1->setMaxLength(std::numeric_limits<int>::max());
    topLine_ = std::make_unique<LineEditText>(ui_->Edit1, LineEditText::kCentralEuropean);
    logList_ = std::make_unique<ListViewLines>(ui_->ListBox1, kLogListRowHeight);
    logList_->Model()->SetLineFeedSign(LogListModel::LineFeedSignFor(ui_->ListBox1->font()));
    progress_ = std::make_unique<ProgressBarRange>(ui_->ProgressBar1);
    codeChoice_ = std::make_unique<ComboBoxCodes>(ui_->ComboBox1);
    scratchList_ = std::make_unique<ListViewLines>(ui_->ListBox2, kLogListRowHeight);
    messages_ = std::make_unique<MessageBoxes>(this);
    repaint_ = std::make_unique<WindowRepaint>(this, progress_.get());
    messages_->SetBeforeBox([this] { progress_->Settle(); });

    ui_->ComboBox1->setItemDelegate(new FixedRowDelegate(kCodeChoiceRowHeight, ui_->ComboBox1));

    connect(ui_->ListBox1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { ShowLikelyMatchKeys(); });
    connect(ui_->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(ui_->Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(ui_->Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(ui_->Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(ui_->Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
    connect(ui_->Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
    CreateShortcuts();

    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::ApplyFonts()
{
    // Pixel heights of the window font and of the fixed-pitch lines.
    constexpr int kWindowFont = 8;
    constexpr int kLineFont = 12;
    setFont(WithFallback(font(), kWindowFont));
    for (QPushButton* button : {ui_->Button2, ui_->Button3, ui_->Button4, ui_->Button5, ui_->Button6})
        button->setFont(WithFallback(button->font(), kWindowFont));
    ui_->Edit1->setFont(WithFallback(ui_->Edit1->font(), kLineFont));
    ui_->ListBox1->setFont(WithFallback(ui_->ListBox1->font(), kLineFont));
}

void TForm1::CreateShortcuts()
{
    const auto shortcut = [this](const QKeySequence& keys, auto handler) {
        auto* key = new QShortcut(keys, this);
        key->setContext(Qt::WindowShortcut);
        connect(key, &QShortcut::activated, this, handler);
    };
    shortcut(QKeySequence(Qt::Key_F3), &TForm1::Button6Click);
    shortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), &TForm1::ResumeShortcutActivated);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), &TForm1::Button5Click);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Enter), &TForm1::Button5Click);
    shortcut(kUndoKey, &TForm1::UndoShortcutActivated);
    for (int code = 0; code < 9; ++code)
        shortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + code)), [this, code] { CodeShortcutActivated(code); });
    shortcut(kNextMatchKey, [this] { SelectLikelyMatch(1); });
    shortcut(kPreviousMatchKey, [this] { SelectLikelyMatch(-1); });
    shortcut(kWhyMatchKey, &TForm1::ShowLikelyMatchReason);

    auto* passage = new UndoKeyPassage(this);
    // The code choice hands the key on to its field itself.
    for (QWidget* field : {static_cast<QWidget*>(ui_->Edit1), static_cast<QWidget*>(ui_->ComboBox1),
                           static_cast<QWidget*>(ui_->ComboBox1->lineEdit())})
        if (field)
            field->installEventFilter(passage);
}

void TForm1::SetFolderWindow(TForm2* folderWindow)
{
    folderWindow_ = folderWindow;
    pathText_ = nullptr;
    directory_ = nullptr;
    fileList_ = nullptr;
}

void TForm1::SetFolderSurfaces(review::TextLineSurface* pathText, review::DirectorySurface* directory,
                               review::FileListSurface* fileList)
{
    folderWindow_ = nullptr;
    pathText_ = pathText;
    directory_ = directory;
    fileList_ = fileList;
}

void TForm1::ClickStart()
{
    ui_->Button1->click();
}

review::ViewSurfaces TForm1::Surfaces()
{
    review::ViewSurfaces view;
    view.topLine = topLine_.get();
    view.logList = logList_.get();
    view.progress = progress_.get();
    view.codeChoice = codeChoice_.get();
    view.scratchList = scratchList_.get();
    view.messages = messages_.get();
    view.window = repaint_.get();
    if (folderWindow_) {
        view.pathText = &folderWindow_->PathText();
        view.directory = &folderWindow_->Directory();
        view.fileList = &folderWindow_->FileList();
    } else {
        // Without a folder window: the surfaces given in its place, or none.
        view.pathText = pathText_ ? pathText_ : &noFolderWindow_->pathText;
        view.directory = directory_ ? directory_ : &noFolderWindow_->directory;
        view.fileList = fileList_ ? fileList_ : &noFolderWindow_->fileList;
    }
    return view;
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (shownBefore_)
        return;
    shownBefore_ = true;
    if (const QScreen* shownOn = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(shownOn->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // Closing the main window ends the program, as Exit does, whatever other
    // window is still open.
    event->accept();
    QCoreApplication::exit(0);
}

void TForm1::FormCreate()
{
    state_.FileIndex = 0;
    codeChoice_->SetSelectedIndex(review::kDefaultCodeIndex);
    topLine_->Clear();
}

void TForm1::MarkLikelyMatches()
{
    LogListModel& model = *logList_->Model();
    model.SetLikelyMatches(review::MarkShownLikelyMatches(state_, model.Lines(), checkedLog_));
    ShowLikelyMatchKeys();
}

void TForm1::SelectLikelyMatch(int step)
{
    const LogListModel& model = *logList_->Model();
    const int selected = logList_->SelectedIndex();
    const int row = model.IsLikelyMatch(selected) ? model.NextLikelyMatch(selected, step) : model.BestLikelyMatch();
    if (row >= 0)
        RunGuarded(this, [this, row] { logList_->SetSelectedIndex(row); });
}

void TForm1::ShowLikelyMatchReason()
{
    QListView* list = ui_->ListBox1;
    const QString reason = logList_->Model()->LikelyMatchReason(logList_->SelectedIndex());
    if (reason.isEmpty())
        return;
    const QRect row = list->visualRect(list->currentIndex());
    QToolTip::showText(list->viewport()->mapToGlobal(row.bottomLeft()), reason, list);
}

void TForm1::ShowLikelyMatchKeys()
{
    const LogListModel& model = *logList_->Model();
    QString said;
    if (model.BestLikelyMatch() >= 0) {
        const QString reason = model.LikelyMatchReason(logList_->SelectedIndex());
        if (!reason.isEmpty())
            said = QString::fromLatin1(kSelectedRow) + reason + QLatin1Char('\n');
        said += QString::fromLatin1(kLikelyMatchKeys);
    }
    QListView* list = ui_->ListBox1;
    if (list->toolTip() != said) {
        list->setToolTip(said);
        list->setAccessibleDescription(said);
    }
}

void TForm1::RunWalkStep(ReviewStep step)
{
    // The bar follows the walk at the screen's rate and shows where it
    // ended once the step is over (before an error of the step is shown).
    progress_->BeginWalk();
    RunGuarded(this, [this, step] {
        // The marks follow the list also when the step fails part way, before
        // its error is shown.
        try {
            (review_.*step)(state_, Surfaces());
        } catch (...) {
            progress_->EndWalk();
            MarkLikelyMatches();
            ShowDecision();
            throw;
        }
        progress_->EndWalk();
        MarkLikelyMatches();
        ShowDecision();
    });
    progress_->EndWalk();
    // The record is settled in the list: the arrow keys work there at once.
    // Start comes from the folder window's Select, which has just hidden
    // that window; the main window takes the keys from it.
    if (!topLine_->IsEmpty()) {
        activateWindow();
        ui_->ListBox1->setFocus(Qt::OtherFocusReason);
    }
}

void TForm1::RunEdit(ReviewStep edit)
{
    RunGuarded(this, [this, edit] {
        try {
            (review_.*edit)(state_, Surfaces());
        } catch (...) {
            ShowDecision();
            throw;
        }
        ShowDecision();
    });
}

void TForm1::ShowDecision()
{
    const std::optional<review::Decision> decision = review_.ShownDecision();
    const QString said = decision ? DecodeCp1250(review::DescribeDecision(*decision)) : QString();
    QLineEdit* topLine = ui_->Edit1;
    if (topLine->toolTip() != said) {
        QPalette colours = topLinePalette_;
        if (decision)
            colours.setColor(QPalette::Base, LogListModel::SettledTint());
        topLine->setPalette(colours);
        topLine->setToolTip(said);
        topLine->setAccessibleDescription(said);
    }
    logList_->Model()->SetSettledRows(review_.SettledRows(state_));
}

void TForm1::Button1Click()
{
    RunWalkStep(&review::JournaledReview::Start);
}

void TForm1::Button2Click()
{
    RunGuarded(this, [this] {
        messages_->Information(kInfoText, kInfoCaption);
    });
}

void TForm1::Button3Click()
{
    QCoreApplication::exit(0);
}

void TForm1::Button4Click()
{
    // The first showing reads the file system, which may fail.
    RunGuarded(this, [this] {
        if (folderWindow_)
            folderWindow_->ShowOrRaise();
    });
}

void TForm1::Button5Click()
{
    RunEdit(&review::JournaledReview::Change);
}

void TForm1::Button6Click()
{
    RunWalkStep(&review::JournaledReview::NextNil);
}

void TForm1::ResumeShortcutActivated()
{
    RunWalkStep(&review::JournaledReview::ResumeNextNil);
}

void TForm1::UndoShortcutActivated()
{
    RunEdit(&review::JournaledReview::Undo);
}

void TForm1::CodeShortcutActivated(int codeIndex)
{
    RunGuarded(this, [this, codeIndex] {
        if (codeIndex < codeChoice_->Count())
            codeChoice_->SetSelectedIndex(codeIndex);
    });
}

} // namespace windows
