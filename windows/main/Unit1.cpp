#include "windows/main/Unit1.h"

#include "windows/folder/Unit2.h"
#include "windows/main/code_box_accessible.h"
#include "windows/main/combo_box_codes.h"
#include "windows/contrast.h"
#include "windows/fixed_row_delegate.h"
#include "platform/file_system.h"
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
#include "windows/main/status_panels.h"
#include "windows/main/window_zoom.h"
#include "windows/records/records_window.h"
#include "windows/main/fixed_row_list_view.h"
#include "windows/window_keys.h"
#include "windows/main/walk_turns.h"
#include "review/likely_match.h"
#include "review/log_line.h"
#include "review/review.h"
#include "ui_Unit1.h"

#include <QCloseEvent>
#include <QResizeEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QShortcut>
#include <QItemSelectionModel>
#include <QListView>
#include <QComboBox>
#include <QLineEdit>
#include <QToolTip>

#include <limits>

namespace windows {

namespace {

// Entry heights of the lists, in pixels.
constexpr int kLogListRowHeight = 15;
constexpr int kCodeChoiceRowHeight = 13;
// The width of the status bar's first panel; the second takes the rest.
constexpr int kRecordPanelWidth = 226;
// The window colour: the classic active-border grey, in a light palette.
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
    WindowRepaint(QWidget* window, ProgressBarRange* progress)
        : window(window), progress(progress), turns([progress] { progress->Settle(); })
    {
    }
    void RepaintNow() override
    {
        progress->Settle();
        window->repaint();
    }
    bool WalkGoesOn() override { return turns.GoOn(); }
    QWidget* window;
    ProgressBarRange* progress;
    WalkTurns turns;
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
                          | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::TForm1>()), noFolderWindow_(std::make_unique<NoFolderWindow>())
{
    ui_->setupUi(this);
    // The form's size is the smallest; a larger window gives its room to the
    // log list (the zoom below lays it out).
    setMinimumSize(size());
    // The palette's own colours in a dark palette, the classic grey in a
    // light one; a selection that its text can be read on.
    QPalette colours = WithReadableHighlight(palette());
    if (!IsDark(colours.color(QPalette::Window)))
        colours.setColor(QPalette::Window, kWindowColour);
    setPalette(colours);
    setAutoFillBackground(true);
    ApplyFonts();
    topLinePalette_ = ui_->Edit1->palette();

    // Start only ever runs through its click; the scratch list is never seen.
    // As windows of their own that are never shown they stay out of the
    // window's accessible tree too.
    for (QWidget* hidden : {static_cast<QWidget*>(ui_->Button1), static_cast<QWidget*>(ui_->ListBox2)}) {
        hidden->setWindowFlag(Qt::Window);
        hidden->hide();
    }

    status_ = std::make_unique<StatusPanels>(ui_->StatusBar1, kRecordPanelWidth);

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
    // The code box is the code choice to a screen reader, not its value.
    NameComboBoxByRole(ui_->ComboBox1);
    connect(ui_->ComboBox1->lineEdit(), &QLineEdit::textEdited, this, &TForm1::SelectTypedCode);
    PressFocusedButtonOnEnter(this);
    HideToolTipOnEscape(this);

    connect(ui_->ListBox1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { ShowLikelyMatchKeys(); });
    connect(ui_->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(ui_->Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(ui_->Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(ui_->Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(ui_->Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
    connect(ui_->Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
    CreateShortcuts();
    CreateRecordsShortcut();
    CreateNoteShortcuts();
    // Other instances on the folder see which record this one shows.
    review_.JournalShownRecords(true);

    // The form's geometry and fonts are 100 %.
    zoom_ = std::make_unique<WindowZoom>(this);
    zoom_->onScale = [this](double scale) {
        const auto scaled = [scale](int pixels) { return std::max(1, int(pixels * scale + 0.5)); };
        ui_->ListBox1->SetRowHeight(scaled(kLogListRowHeight));
        QAbstractItemDelegate* before = ui_->ComboBox1->itemDelegate();
        ui_->ComboBox1->setItemDelegate(new FixedRowDelegate(scaled(kCodeChoiceRowHeight), ui_->ComboBox1));
        delete before;
        status_->SetRecordWidth(scaled(kRecordPanelWidth));
    };
    // As the window grows the top line and the log list stretch, the row of
    // buttons and the bars below the list move down, Exit keeps to the right.
    const Qt::Edges down = Qt::TopEdge | Qt::BottomEdge;
    const Qt::Edges right = Qt::LeftEdge | Qt::RightEdge;
    zoom_->Follow(ui_->Edit1, Qt::RightEdge);
    zoom_->Follow(ui_->ListBox1, Qt::RightEdge | Qt::BottomEdge);
    for (QWidget* below : {static_cast<QWidget*>(ui_->Button4), static_cast<QWidget*>(ui_->Button2),
                           static_cast<QWidget*>(ui_->ComboBox1), static_cast<QWidget*>(ui_->Button5),
                           static_cast<QWidget*>(ui_->Button6)})
        zoom_->Follow(below, down);
    zoom_->Follow(ui_->Button3, down | right);
    zoom_->Follow(ui_->ProgressBar1, down | Qt::RightEdge);
    zoom_->Follow(ui_->StatusBar1, down | Qt::RightEdge);

    FormCreate();
}

TForm1::~TForm1()
{
    // The learning's report would find nothing to report to.
    clocksLearning_.Wait();
}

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
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)})
        shortcut(keys, [this] { ZoomShortcutActivated(1); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus), [this] { ZoomShortcutActivated(-1); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_0), [this] { ZoomShortcutActivated(0); });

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

void TForm1::SetWalkClock(std::function<std::chrono::steady_clock::time_point()> clock)
{
    repaint_->turns.SetClock(std::move(clock));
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
        // Centred, at 100 % where that fits the screen.
        QRect frame = frameGeometry();
        frame.moveCenter(shownOn->availableGeometry().center());
        move(frame.topLeft());
        ZoomTo(100);
    }
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (zoom_)
        zoom_->Arrange();
}

void TForm1::ZoomShortcutActivated(int step)
{
    ZoomTo(step == 0 ? 100 : zoom_->Percent() + step * WindowZoom::kStep);
}

void TForm1::ZoomTo(int percent)
{
    const QScreen* shownOn = screen();
    if (!shownOn)
        return;
    const QRect area = shownOn->availableGeometry();
    const QSize frame = frameGeometry().size() - size();
    const int fitting = zoom_->Fitting(percent, area.size(), frame);
    const QPoint centre = frameGeometry().center();
    if (fitting != zoom_->Percent())
        // The room the window has beyond its smallest size scaled alike, as
        // far as the screen holds it.
        zoom_->SetPercent(fitting, zoom_->SizeAt(fitting).boundedTo(area.size() - frame));
    // The window manager places a maximized window.
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    // Kept wholly on the available area, about the same centre.
    QRect placed(QPoint(0, 0), size() + frame);
    placed.moveCenter(centre);
    placed.moveLeft(std::clamp(placed.left(), area.left(), std::max(area.left(), area.right() + 1 - placed.width())));
    placed.moveTop(std::clamp(placed.top(), area.top(), std::max(area.top(), area.bottom() + 1 - placed.height())));
    if (placed.topLeft() != frameGeometry().topLeft())
        move(placed.topLeft());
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
    // Clocks learnt since are taken first.
    if (clocksLearning_.Ready())
        HandInFolderClocks();
    LogListModel& model = *logList_->Model();
    const review::LikelyMatches marks = review::MarkShownLikelyMatches(state_, model.Lines(), checkedLog_);
    clock_ = marks.offset;
    model.SetLikelyMatches(marks);
    ShowLikelyMatchKeys();
}

void TForm1::SelectLikelyMatch(int step)
{
    // The best mark is chosen by the folder's clocks.
    WaitForFolderClocks();
    const LogListModel& model = *logList_->Model();
    const int selected = logList_->SelectedIndex();
    const int row = model.IsLikelyMatch(selected) ? model.NextLikelyMatch(selected, step) : model.BestLikelyMatch();
    if (row >= 0)
        RunGuarded(this, [this, row] { logList_->SetSelectedIndex(row); });
    else if (model.BestLikelyMatch() < 0) {
        const QString open = OpenLogStatus(state_.ShownLog);
        status_->SetOperation(open.isEmpty() ? QString::fromLatin1(kNoLikelyMatch)
                                             : open + QStringLiteral("; ") + QLatin1String(kNoLikelyMatch));
    }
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
    RunWalkStep(step == &review::JournaledReview::Start,
                [this, step](review::ReviewState& state, const review::ViewSurfaces& view) {
                    (review_.*step)(state, view);
                });
}

void TForm1::RunWalkStep(bool isStart, const WalkBody& body)
{
    const WalkStart start = BeforeWalkStep(isStart);
    if (isStart)
        LearnFolderClocks();
    // The bar follows the walk at the screen's rate and shows where it
    // ended once the step is over (before an error of the step is shown).
    progress_->BeginWalk();
    // A long walk gives the event loop a turn between its logs; Escape
    // stops it.
    repaint_->turns.Begin();
    struct TurnsEnd {
        WalkTurns& turns;
        ~TurnsEnd() { turns.End(); }
    } turnsEnd{repaint_->turns};
    RunGuarded(this, [this, &body] {
        // The marks follow the list also when the step fails part way, before
        // its error is shown.
        try {
            body(state_, Surfaces());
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
    AfterWalkStep(start);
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
    const bool undo = edit == &review::JournaledReview::Undo;
    messages_->ForgetError();
    RunGuarded(this, [this, edit, undo] {
        try {
            (review_.*edit)(state_, Surfaces());
        } catch (...) {
            ShowDecision();
            std::string error;
            try {
                throw;
            } catch (const std::exception& e) {
                error = e.what();
            } catch (...) {
            }
            ShowEditStatus(undo, error.empty() ? std::string("error") : error);
            throw;
        }
        ShowDecision();
        // An edit that ends with an error dialog, not an error.
        ShowEditStatus(undo, messages_->LastError());
    });
}

void TForm1::LearnFolderClocks()
{
    RunGuarded(this, [this] {
        const review::ViewSurfaces view = Surfaces();
        if (view.pathText->IsEmpty())
            return;
        const std::string folder = view.directory->Path();
        review::FolderClocks& clocks = checkedLog_.Clocks();
        if (folder.empty() || clocks.Knows(folder))
            return;
        if (view.fileList->Count() <= clocksBeforeWalk_) {
            // Learnt before the walk reads a correspondent's log (the marks
            // would learn them after): the learning's own memory is let go
            // before that log, which may be as big as all the others, is
            // held.
            clocks.Learn(folder);
            return;
        }
        // A big folder takes a while: the walk goes on, its record marked
        // by the pair's own clocks until the folder's are learnt.
        clocks.Await(folder);
        clocksLearning_.Begin(
            folder,
            [this] { QMetaObject::invokeMethod(this, [this] { TakeFolderClocks(false); }, Qt::QueuedConnection); },
            0, clocksGate_);
    });
}

bool TForm1::HandInFolderClocks()
{
    review::FolderClocks& clocks = checkedLog_.Clocks();
    // A learning for a folder that Start has left since is dropped once it
    // has ended (its report comes then), not waited for.
    if (!clocks.Awaiting() || clocks.Folder() != clocksLearning_.Folder()) {
        if (clocksLearning_.Ready())
            clocksLearning_.Wait();
        return false;
    }
    RunGuarded(this, [this, &clocks] { clocksLearning_.HandTo(clocks); });
    if (records_)
        records_->FolderClocksLearnt();
    return true;
}

void TForm1::TakeFolderClocks(bool wait)
{
    if (!clocksLearning_.Pending() || (!wait && !clocksLearning_.Ready()))
        return;
    if (!HandInFolderClocks() || review::ShownRecord(state_).empty())
        return;
    const QString before = ClockStatus(state_.ShownLog, clock_);
    RunGuarded(this, [this] { MarkLikelyMatches(); });
    // The status bar's clock, unless it tells of something else since.
    if (ClockStatus(state_.ShownLog, clock_) != before && status_->Operation() == walkStatus_)
        ShowWalkStatus();
}

void TForm1::ShowWalkStatus()
{
    QStringList said{walkSaid_, ClockStatus(state_.ShownLog, clock_)};
    said.removeAll(QString());
    walkStatus_ = said.join(QStringLiteral("; "));
    status_->SetOperation(walkStatus_);
}

void TForm1::WaitForFolderClocks()
{
    TakeFolderClocks(true);
}

TForm1::WalkStart TForm1::BeforeWalkStep(bool isStart)
{
    WalkStart start;
    start.shown = review_.Shown();
    start.decided = review_.ShownDecision().has_value();
    start.start = isStart;
    if (start.start) {
        // The first entry of the list that names a log.
        RunGuarded(this, [this, &start] {
            const review::FileListSurface& files = *Surfaces().fileList;
            for (int entry = 0; entry < files.Count() && start.reading.empty(); ++entry)
                if (review::NamesLog(files.At(entry)))
                    start.reading = files.At(entry);
        });
    } else if (state_.CheckedLog.IsOpen()) {
        start.reading = std::string(platform::NameOf(state_.CheckedLog.Path()));
    }
    return start;
}

void TForm1::AfterWalkStep(const WalkStart& start)
{
    QToolTip::hideText();
    const std::optional<review::JournaledReview::ShownRecord>& shown = review_.Shown();
    if (!shown) {
        status_->SetRecord({});
        const bool nothingShown = topLine_->IsEmpty() && !state_.Completed;
        status_->SetOperation(nothingShown && !start.reading.empty() ? NoRecordStatus(start.reading) : QString());
        return;
    }
    const bool sameRecord = start.shown && start.shown->folder == shown->folder && start.shown->log == shown->log
                         && start.shown->line == shown->line && start.shown->record == shown->record;
    if (start.start || !sameRecord) {
        // The code chosen was for the record before.
        codeChoice_->SetSelectedIndex(review::kDefaultCodeIndex);
        // The landing row in the middle, the rows before and after its time in view.
        QListView* list = ui_->ListBox1;
        if (list->currentIndex().isValid())
            list->scrollTo(list->currentIndex(), QAbstractItemView::PositionAtCenter);
    }
    ShowRecordStatus();
    QStringList said{OpenLogStatus(state_.ShownLog)};
    if (start.shown && !start.decided) {
        const std::optional<review::Decision> before =
            review_.Book().Find(start.shown->log, start.shown->line, start.shown->record);
        if (before && !before->changed)
            said << PassedStatus(*start.shown);
    }
    said.removeAll(QString());
    walkSaid_ = said.join(QStringLiteral("; "));
    ShowWalkStatus();
}

void TForm1::ShowRecordStatus()
{
    const std::optional<review::JournaledReview::ShownRecord>& shown = review_.Shown();
    if (!shown) {
        status_->SetRecord({});
        return;
    }
    const review::RecordPlace place = places_.Of(state_.CheckedLog.Path(), checkedLog_.ReadFor(state_), shown->line);
    status_->SetRecord(RecordStatus(*shown, place, review_.ShownDecision()));
}

void TForm1::ShowEditStatus(bool undo, const std::string& error)
{
    ShowRecordStatus();
    if (const std::optional<review::JournaledReview::EditOutcome>& edit = review_.LastEdit())
        status_->SetOperation(EditStatus(*edit));
    else if (!error.empty())
        status_->SetOperation((undo ? QStringLiteral("Undo failed: ") : QStringLiteral("Change failed: "))
                              + DecodeCp1250(error));
}

void TForm1::SelectTypedCode(const QString& typed)
{
    QComboBox* codes = ui_->ComboBox1;
    const int code = codes->findText(typed.trimmed(), Qt::MatchFixedString);
    if (code >= 0 && code != codes->currentIndex()) {
        const int cursor = codes->lineEdit()->cursorPosition();
        codes->setCurrentIndex(code);
        codes->lineEdit()->setCursorPosition(cursor);
    }
}

void TForm1::ShowDecision()
{
    const std::optional<review::Decision> decision = review_.ShownDecision();
    const QString said = decision ? DecodeCp1250(review::DescribeDecision(*decision)) : QString();
    QLineEdit* topLine = ui_->Edit1;
    if (topLine->toolTip() != said) {
        QPalette colours = topLinePalette_;
        if (decision) {
            const QColor tint = TintOn(colours.color(QPalette::Base), LogListModel::SettledTint());
            colours.setColor(QPalette::Base, tint);
            colours.setColor(QPalette::Text, WithContrast(colours.color(QPalette::Text), tint, kTextContrast));
        }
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
    // The code box shows the code Change writes: a text that is no code is
    // refused before anything is written.
    QComboBox* codes = ui_->ComboBox1;
    const QString typed = codes->currentText();
    const int code = codes->findText(typed.trimmed(), Qt::MatchFixedString);
    // No code chosen and none shown: the line gets the marker alone.
    const bool noneChosen = typed.isEmpty() && codes->currentIndex() < 0;
    if (code < 0 && !noneChosen) {
        const QString refused = QStringLiteral("Unknown review code %1.").arg(typed);
        status_->SetOperation(refused);
        RunGuarded(this, [this, &refused] { messages_->Error(EncodeCp1250(refused)); });
        return;
    }
    if (code >= 0 && code != codes->currentIndex())
        codes->setCurrentIndex(code);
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
