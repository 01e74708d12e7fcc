#pragma once

// The main window (Form1): the top line, the log list, the review-code
// choice, the buttons and the progress bar; the engine reaches them through
// the view surfaces below.
//
// Keys, anywhere in the window: F3 is Next NIL_, Shift+F3 is Next NIL_ that
// passes over the records the journal has settled, Ctrl+Enter is Change,
// Ctrl+1 to Ctrl+9 choose the review codes in their table order, Ctrl+Z takes
// back the newest Change made since the record was shown, Escape stops a walk
// that has run for half a second (the window is drawn meanwhile). Once a record is
// shown the log list has the focus, its likely matches marked; Ctrl+Down and
// Ctrl+Up select the next and previous marked row (from a row that is not
// marked, the best one), Ctrl+I tells why the selected row is marked, and
// the list's tooltip names these keys and the selected row's reason. Ctrl+Plus,
// Ctrl+Minus and Ctrl+0 zoom the window in steps of 25 %; made larger than a
// step's size, the window gives the room to the log list. A record the
// journal has settled shows it on a tinted top line (tooltip and accessible
// description say how and by whom), and the rows re-marked for it are
// marked settled in the log list.

#include "review/clocks_learning.h"
#include "review/journaled_review.h"
#include "review/likely_match.h"
#include "review/record_place.h"
#include "review/review_state.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

namespace Ui {
class TForm1;
}

namespace windows {

class TForm2;
class ComboBoxCodes;
class LineEditText;
class ListViewLines;
class MessageBoxes;
class ProgressBarRange;
class StatusPanels;
class WindowZoom;
class RecordsWindow;
class LogListFind;
class OwnLogPanel;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The folder window, created after this one (its surfaces are read live).
    void SetFolderWindow(TForm2* folderWindow);
    // Folder surfaces to read in place of a folder window's (for tests).
    void SetFolderSurfaces(review::TextLineSurface* pathText, review::DirectorySurface* directory,
                           review::FileListSurface* fileList);

    // Test seam: the clock by which a walk's turns of the event loop are
    // timed (the first after half a second, then one per frame).
    void SetWalkClock(std::function<std::chrono::steady_clock::time_point()> clock);

    // Clicks the hidden Start button: the folder window's Select does this.
    void ClickStart();

    // Start learns the folder's clocks for the marks before its walk on a
    // folder of up to `logs` logs (a few milliseconds), on a thread of their
    // own on a bigger one: its first record is shown at once and marked
    // again when they are learnt. Test seam; kClocksBeforeWalk by default.
    static constexpr int kClocksBeforeWalk = 64;
    void SetClocksBeforeWalk(int logs) { clocksBeforeWalk_ = logs; }
    // Test seam: called on the learning's thread before it learns.
    void SetClocksLearningGate(std::function<void()> gate) { clocksGate_ = std::move(gate); }
    // Waits for the folder's clocks Start began to learn, and marks the
    // record shown by them.
    void WaitForFolderClocks();
    bool LearningFolderClocks() const { return clocksLearning_.Pending(); }

    // The surfaces of both windows, and the review state they serve.
    review::ViewSurfaces Surfaces();
    review::ReviewState& State() { return state_; }
    // The records window (F2); null until F2 first opens it.
    RecordsWindow* Records() const;
    // The record's own log around it (Ctrl+R).
    OwnLogPanel* OwnLog() const { return ownLog_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct WindowRepaint;
    struct NoFolderWindow;

    void FormCreate();
    void Button1Click();  // Start
    void Button2Click();  // Info
    void Button3Click();  // Exit
    void Button4Click();  // Select
    void Button5Click();  // Change
    void Button6Click();  // Next NIL_
    void ResumeShortcutActivated();            // Shift+F3
    void UndoShortcutActivated();              // Ctrl+Z
    void CodeShortcutActivated(int codeIndex); // Ctrl+1 .. Ctrl+9
    void SelectLikelyMatch(int step);          // Ctrl+Down 1, Ctrl+Up -1
    void ShowLikelyMatchReason();              // Ctrl+I
    // The log list's tooltip and description: the keys of the marks and the
    // selected row's reason.
    void ShowLikelyMatchKeys();
    void ApplyFonts();
    // F2: the records window over the folder; a record chosen there is shown
    // as the walk shows it.
    void CreateRecordsShortcut();
    void RecordsShortcutActivated();
    void ShowChosenRecord(int entry, qulonglong line);
    // The records window selects the record a walk step has shown.
    void FollowShownRecord();
    void CreateShortcuts();
    // Ctrl+N: the record shown left NIL, with a note; Ctrl+Shift+Enter: a
    // note, then Change.
    void CreateNoteShortcuts();
    void LeftNilShortcutActivated();
    void NoteChangeShortcutActivated();
    // Marks the likely matches of the record the log list now belongs to;
    // none when it belongs to no record.
    void MarkLikelyMatches();
    // Shows what the journal says of the record shown: the top line's tint,
    // tooltip and description, and the settled rows of the log list.
    void ShowDecision();
    // Runs a walk step (Start, Next NIL_, a jump from the records window):
    // the history of Changes ends, the marks follow the log list, the status
    // bar tells what it did, and a record shown takes the focus to it.
    using ReviewStep = void (review::JournaledReview::*)(review::ReviewState&, const review::ViewSurfaces&);
    using WalkBody = std::function<void(review::ReviewState&, const review::ViewSurfaces&)>;
    // At Start: the folder's clocks learnt, or their learning begun.
    void LearnFolderClocks();
    // The clocks learnt on their thread, once they are: taken into the
    // marks, the record shown marked again and the status bar's clock told.
    // `wait`: waits for them.
    void TakeFolderClocks(bool wait);
    // Takes them into the marks and tells the records window; false when
    // they were of a folder left since.
    bool HandInFolderClocks();
    void RunWalkStep(ReviewStep step);
    // `start` when the step is Start, which shows its first record anew.
    void RunWalkStep(bool start, const WalkBody& body);
    // Runs Change or undo: the marks follow what it did.
    void RunEdit(ReviewStep edit);

    // What a walk step starts from, for the status bar to tell what it did.
    struct WalkStart {
        std::optional<review::JournaledReview::ShownRecord> shown;
        bool decided = false; // the shown record, by the journal
        std::string reading;  // the log the step reads first
        bool start = false;   // Start shows its first record anew
    };
    WalkStart BeforeWalkStep(bool start);
    // Once a walk step is over: the code back to CALL for a record shown,
    // the landing row in the middle of the list, the tooltip hidden, the
    // status bar told.
    void AfterWalkStep(const WalkStart& start);
    // The status bar's record panel, for the record shown.
    void ShowRecordStatus();
    // The status bar's operation after a walk step: what it did and the
    // shown log's clock.
    void ShowWalkStatus();
    // The status bar after Change or undo; `error` when it failed.
    void ShowEditStatus(bool undo, const std::string& error);
    // Selects the code typed into the code box, when it is one.
    void SelectTypedCode(const QString& typed);
    // Ctrl+Plus 1, Ctrl+Minus -1, Ctrl+0 0 (back to 100 %).
    void ZoomShortcutActivated(int step);
    // The zoom at `percent`, or the largest step below it that fits the
    // screen, the window kept wholly on the screen's available area.
    void ZoomTo(int percent);

    std::unique_ptr<Ui::TForm1> ui_;
    review::ReviewState state_;
    review::JournaledReview review_;
    review::CheckedLogLines checkedLog_; // for the clock offset of the marks
    QPalette topLinePalette_; // the top line's own, without the tint
    review::RecordPlaces places_;  // of the records of the log scanned
    review::ClockOffset clock_;    // of the log shown, against the scanned one
    // What the status bar said after the last walk step, without and with
    // the shown log's clock, which the folder's clocks may change.
    QString walkSaid_, walkStatus_;

    std::unique_ptr<LineEditText> topLine_;
    std::unique_ptr<ListViewLines> logList_;
    std::unique_ptr<ProgressBarRange> progress_;
    std::unique_ptr<ComboBoxCodes> codeChoice_;
    std::unique_ptr<ListViewLines> scratchList_;
    std::unique_ptr<MessageBoxes> messages_;
    std::unique_ptr<WindowRepaint> repaint_;
    std::unique_ptr<NoFolderWindow> noFolderWindow_;
    std::unique_ptr<StatusPanels> status_;
    std::unique_ptr<WindowZoom> zoom_;

    QPointer<TForm2> folderWindow_;
    QPointer<RecordsWindow> records_;
    LogListFind* find_ = nullptr; // Ctrl+F, owned by the log list
    OwnLogPanel* ownLog_ = nullptr; // Ctrl+R, a window of its own
    review::TextLineSurface* pathText_ = nullptr;
    review::DirectorySurface* directory_ = nullptr;
    review::FileListSurface* fileList_ = nullptr;

    bool shownBefore_ = false;
    int clocksBeforeWalk_ = kClocksBeforeWalk;
    std::function<void()> clocksGate_;
    // Last: its thread ends before anything it reports to goes.
    review::ClocksLearning clocksLearning_;
};

} // namespace windows
