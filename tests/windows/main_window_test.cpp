// The main window driven through its real widgets on the offscreen platform.

#include "windows/main/Unit1.h"
#include "windows/main/form1_controls.h"
#include "windows/folder/Unit2.h"
#include "windows/default_error_handler.h"
#include "windows/message_boxes.h"
#include "modal_box_catcher.h"
#include "program_driver.h"
#include "platform/io_error.h"
#include "windows/program_start.h"
#include "support/headless_surfaces.h"
#include "support/temp_folder.h"
#include "quellnor_version.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <stdexcept>

using windows::TForm1;
using windows::TForm2;

using window_testing::CaughtBox;
using window_testing::ExpectBox;
using window_testing::ModalBoxCatcher;
using window_testing::ProgramDriver;

// Drives the program through its widgets: tests press buttons, click rows and type keys as an
// operator would, then read the widgets, the engine's interfaces, the files on disk and the modal
// boxes that appeared. Tests of the main window build a fresh ProgramDriver, so no window state
// passes from one to the next. Where a box may appear, a ModalBoxCatcher has to exist before the
// press, since a modal box holds the caller until it closes. Review tests write logs to a
// temporary folder, show it in a HeadlessView and hand its surfaces to the form before
// ClickStart().
Q_DECLARE_METATYPE(ModalBoxCatcher::Answer)

namespace form1 = windows::form1;

namespace {

// The record the review stops at: WriteReviewFolder() puts it in q1aa.cbr, and the step test
// expects the same text, character for character, in the top line.
const char* const kRecord = "QSO:  3510 CW 2007-08-05 0702 Q1AA 599 001 Q2BB 599 010 ###  NIL_";

// q1aa.cbr holds one NIL record naming Q2BB; q2bb.cbr holds the matching QSO,
// logged under the wrong call Q1AB; missed/q1ab.err lists Q2BB.
std::vector<std::string> WriteReviewFolder(const testing_support::TempFolder& folder)
{
    folder.Write("q1aa.cbr", testing_support::CrLf({
                                 "START-OF-LOG: 3.0",
                                 "CALLSIGN: Q1AA",
                                 kRecord,
                                 "QSO:  3510 CW 2007-08-05 0710 Q1AA 599 002 Q3CC 599 011 ###  _OK_",
                                 "END-OF-LOG:",
                             }));
    std::vector<std::string> correspondent{
        "START-OF-LOG: 3.0",
        "SOAPBOX: \xA3\xF3" "d\x9F",  // Łódź in the Central European code page
        "QSO:  3510 CW 2007-08-05 0650 Q2BB 599 009 Q3CC 599 005 ###  _OK_",
        "QSO:  3510 CW 2007-08-05 0705 Q2BB 599 010 Q1AB 599 001 ###  ????",
        "QSO:  3510 CW 2007-08-05 0720 Q2BB 599 011 Q4DD 599 007 ###  _OK_",
        "END-OF-LOG:",
    };
    folder.Write("q2bb.cbr", testing_support::CrLf(correspondent));
    folder.Write("missed/q1ab.err", "Q2BB\r\n");
    return correspondent;
}

// Clicks the middle of the row. visualRect() is in viewport coordinates and item views take mouse
// events on the viewport, so the click goes there and not to the view; the row must exist and be
// scrolled into view.
void ClickRow(QListView* view, int row)
{
    const QRect cell = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills a
// table, and the slot with the same name without the ending runs once for each of its rows,
// reading them with QFETCH.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the other slots, so the application is prepared before the first window is
    // built. The cast needs the application object to be a QApplication, which QTEST_MAIN makes in
    // a widgets program.
    void initTestCase()
    {
        windows::PrepareApplication(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    }

    void startUpState()
    {
        ProgramDriver program;
        TForm1& form = program.form();
        QCOMPARE(form.windowTitle(), QStringLiteral("Quellnor"));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Quellnor"));
        // The form gives the top line a text; the window clears it.
        QCOMPARE(program.control<QLineEdit>(form1::kTopLine)->text(), QString());
        QVERIFY(form.Surfaces().topLine->IsEmpty());
        auto* codes = program.control<QComboBox>(form1::kCodeChoice);
        QCOMPARE(codes->currentIndex(), 2);
        QCOMPARE(codes->currentText(), QStringLiteral("CALL"));
        QVERIFY(codes->isEditable());
        auto* bar = program.control<QProgressBar>(form1::kProgress);
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 100);
        QCOMPARE(bar->value(), 0);
        QVERIFY(!bar->isTextVisible());
        QCOMPARE(form.State().FileIndex, 0);
        QVERIFY(!form.State().CheckedLog.IsOpen());
        QCOMPARE(program.control<QListView>(form1::kLogList)->model()->rowCount(), 0);
        // isHidden() tells that the control itself was hidden, whatever its parents do, while
        // isVisible() also needs the window to be shown. Start sits at the same place as Select,
        // so just one of them may show.
        QVERIFY(program.control<QPushButton>(form1::kStart)->isHidden());
        QVERIFY(program.control<QListView>(form1::kScratchList)->isHidden());
        QVERIFY(program.control<QPushButton>(form1::kSelect)->isVisible());
        // The folder window exists, hidden, and is a window of its own.
        QVERIFY(program.windows.folder);
        QVERIFY(!program.windows.folder->isVisible());
        QVERIFY(program.windows.folder->isWindow());
        // With no parent widget the folder window is neither placed inside the main window nor
        // deleted by it.
        QVERIFY(program.windows.folder->parentWidget() == nullptr);
    }

    void windowFrame()
    {
        ProgramDriver program;
        TForm1& form = program.form();
        QCOMPARE(form.size(), QSize(863, 456));
        // Opened at its own size, the smallest; the operator may make it
        // larger or maximize it.
        QCOMPARE(form.minimumSize(), QSize(863, 456));
        QVERIFY(form.maximumSize().width() > 863 && form.maximumSize().height() > 456);
        const Qt::WindowFlags flags = form.windowFlags();
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowMaximizeButtonHint);
        QVERIFY(flags & Qt::WindowSystemMenuHint);
        // Centred on the screen at its first showing.
        const QPoint screenCentre = form.screen()->availableGeometry().center();
        // The centre is that of the frame, title bar included where there is one; two pixels,
        // across and down added together, are allowed for the rounding of halves.
        QVERIFY2((form.frameGeometry().center() - screenCentre).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("frame centre %1,%2").arg(form.frameGeometry().center().x())
                                .arg(form.frameGeometry().center().y())));
        // Two panels: the record's, 226 wide at least, and the operation's,
        // as wide as the rest of the bar.
        auto* status = program.control<QStatusBar>(form1::kStatusBar);
        QList<int> panels;
        for (const QWidget* panel : status->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (qobject_cast<const QLabel*>(panel))
                panels << panel->width();
        QCOMPARE(panels.size(), 2);
        QVERIFY2(panels[0] >= 226, qPrintable(QString::number(panels[0])));
        // The two panels may fall short of the full width by 20 pixels: with a bar 863 wide they
        // must add up to at least 843.
        QVERIFY2(panels[0] + panels[1] >= status->width() - 20, qPrintable(QString::number(panels[1])));
        QVERIFY(!status->isSizeGripEnabled());
    }

    void layout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("bold");
        // A geometry is x, y, width, height inside the form. The caption is compared for buttons
        // and the combo box alone, so it is empty for the other kinds.
        const auto row = [](const char* name, const char* kind, QRect geometry, const char* caption, bool bold) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(kind) << geometry
                                << QString::fromLatin1(caption) << bold;
        };
        row(form1::kTopLine, "QLineEdit", {16, 16, 833, 23}, "", false);
        row(form1::kLogList, "QListView", {16, 48, 833, 337}, "", false);
        row(form1::kSelect, "QPushButton", {16, 392, 73, 25}, "Select", true);
        row(form1::kStart, "QPushButton", {16, 392, 73, 25}, "Start", false);
        row(form1::kInfo, "QPushButton", {96, 392, 73, 25}, "Info", true);
        row(form1::kCodeChoice, "QComboBox", {320, 392, 89, 21}, "CALL", false);
        row(form1::kChange, "QPushButton", {424, 392, 75, 25}, "Change", true);
        row(form1::kNextNil, "QPushButton", {568, 392, 83, 25}, "Next NIL_", true);
        row(form1::kExit, "QPushButton", {768, 392, 81, 25}, "Exit", true);
        // The bottom rows join without a gap: 421 + 16 = 437, where the status bar starts, and 437
        // + 19 = 456, the height of the form.
        row(form1::kProgress, "QProgressBar", {0, 421, 863, 16}, "", false);
        row(form1::kStatusBar, "QStatusBar", {0, 437, 863, 19}, "", false);
        row(form1::kScratchList, "QListView", {392, 96, 121, 97}, "", false);
    }

    // Checks one control per run, on a new window at its opening size, because the expected
    // rectangles hold for 863 by 456.
    void layout()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        QFETCH(bool, bold);
        ProgramDriver program;
        QWidget* control = program.control<QWidget>(qPrintable(name));
        QVERIFY(control->inherits(qPrintable(kind)));
        QCOMPARE(control->geometry(), geometry);
        // geometry() is relative to the parent, so the numbers above mean positions in the form
        // only when the form is the direct parent.
        QCOMPARE(control->parentWidget(), &program.form());
        if (auto* button = qobject_cast<QPushButton*>(control))
            QCOMPARE(button->text(), caption);
        if (auto* combo = qobject_cast<QComboBox*>(control))
            QCOMPARE(combo->currentText(), caption);
        QCOMPARE(control->font().bold(), bold);
    }

    // QFontInfo describes the face the system really picked, while QFont repeats what was asked
    // for. The checks thus cover the substitute face when the wanted one is not installed.
    void fontsFallBackToFacesThatKeepColumns()
    {
        ProgramDriver program;
        const QFontInfo window(program.form().font());
        QCOMPARE(window.pixelSize(), 8);
        QVERIFY2(!window.fixedPitch(), qPrintable(window.family()));
        // The top line and the log list need a fixed pitch, since the fields of the QSO lines
        // stand in columns only if every character has the same width.
        for (const char* name : {form1::kTopLine, form1::kLogList}) {
            const QFontInfo line(program.control<QWidget>(name)->font());
            QCOMPARE(line.pixelSize(), 12);
            QVERIFY2(line.fixedPitch(), qPrintable(QStringLiteral("%1 in %2").arg(line.family(), name)));
        }
        const QFontInfo button(program.control<QPushButton>(form1::kNextNil)->font());
        QVERIFY(button.bold());
        QCOMPARE(button.pixelSize(), 8);
        QCOMPARE(program.control<QPushButton>(form1::kStart)->font().bold(), false);
        QCOMPARE(QFontInfo(program.control<QComboBox>(form1::kCodeChoice)->font()).pixelSize(), 8);
    }

    // Follows the focus chain from Select until it comes round again and collects the controls a
    // Tab press would stop at. The chain holds hidden and inner widgets too, which the condition
    // leaves out.
    void tabOrderSkipsHiddenAndPassiveControls()
    {
        ProgramDriver program;
        QWidget* first = program.control<QWidget>(form1::kSelect);
        QStringList order;
        QWidget* widget = first;
        do {
            // The test on the parent drops widgets inside a control, such as the combo box's line
            // edit; Start and the scratch list drop out as hidden.
            if (widget->isVisible() && widget->focusPolicy() & Qt::TabFocus && widget->parentWidget() == &program.form())
                order << widget->objectName();
            // The chain is a ring, so the walk ends at Select; the limit of 40 names stops one
            // that keeps collecting without getting back there.
            widget = widget->nextInFocusChain();
        } while (widget != first && order.size() < 40);
        QCOMPARE(order, (QStringList{form1::kSelect, form1::kExit, form1::kInfo, form1::kLogList, form1::kTopLine,
                                     form1::kNextNil, form1::kCodeChoice, form1::kChange}));
        QCOMPARE(program.control<QWidget>(form1::kProgress)->focusPolicy(), Qt::NoFocus);
        QCOMPARE(program.control<QWidget>(form1::kStatusBar)->focusPolicy(), Qt::NoFocus);
    }

    void accessibleNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("accessible");
        for (const auto& [name, accessible] : std::initializer_list<std::pair<const char*, const char*>>{
                 {form1::kTopLine, "Top line"},
                 {form1::kLogList, "Log list"},
                 {form1::kCodeChoice, "Review code"},
                 {form1::kProgress, "Progress"},
                 {form1::kSelect, "Select"},
                 {form1::kStart, "Start"},
                 {form1::kInfo, "Info"},
                 {form1::kChange, "Change"},
                 {form1::kNextNil, "Next NIL_"},
                 {form1::kExit, "Exit"},
                 {form1::kStatusBar, "Status bar"},
                 {form1::kScratchList, "Scratch list"},
             })
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(accessible);
    }

    void accessibleNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, accessible);
        ProgramDriver program;
        QCOMPARE(program.control<QWidget>(qPrintable(name))->accessibleName(), accessible);
    }

    void infoShowsItsTextAndChangesNothing()
    {
        ProgramDriver program;
        ModalBoxCatcher catcher;
        program.click(form1::kInfo);
        QCOMPARE(catcher.boxes.size(), 1);
        const CaughtBox box = catcher.boxes.first();
        // The text is left out here because its version line changes from release to release; it
        // is checked piece by piece below.
        ExpectBox(box, {.caption = QStringLiteral("Information"),
                        .icon = QMessageBox::Information,
                        .buttons = QStringList{"OK"},
                        .modality = Qt::ApplicationModal});

        // The question marks are escaped because two of them followed by a single quote form a
        // trigraph, which older C++ standards turn into another character.
        const QString usage = QStringLiteral(
            "Program is designed to manually finding records with 'NIL_' description, compare this record with "
            "correspondent log and manually change '\?\?\?\?' description in correspondent log (if similar record "
            "was found)\n"
            "Using of program is very easy:\n\n"
            "1. Click on SELECT button and select directory with logs in Cabrillo format. First Pairlock program "
            "must be used (only STEP1 - Check, NOT STEP2 - Analyze !)\n"
            "2. Program automatically searches first record with 'NIL_' description, puts this record in top line "
            "and opens correspondent log highlighting the first QSO after time from the top line.\n"
            "3. You must manually search similar QSO, that may be is with correspondent from top line.\n"
            "4. If you find erroneous QSO, highlight it, select proper description from drop-down list (CALL is "
            "default) and press CHANGE. Program automatically corrects proper .err file in MISSED directory.\n"
            "5. Press NEXT NIL_ button to search next NIL_ record in logs (press this button, if you didn't find "
            "erroneous QSO in previous step).\n"
            "6. And next up to the end.\n\n");
        QVERIFY2(box.text.startsWith(usage), qPrintable(box.text));
        const QStringList tail = box.text.mid(usage.size()).split(QLatin1Char('\n'));
        QCOMPARE(tail.size(), 2);  // the version line and the contact line, no line feed after it
        QVERIFY2(QRegularExpression(QStringLiteral("^Version \\d+(\\.\\d+)*, [A-Z][a-z]+ \\d{4}\\. \\S.*$"))
                     .match(tail[0]).hasMatch(),
                 qPrintable(tail[0]));
        // The release number is the one the package and its metadata carry.
        QVERIFY2(tail[0].startsWith(QStringLiteral("Version " QUELLNOR_VERSION ", " QUELLNOR_RELEASE_MONTH_YEAR ".")),
                 qPrintable(tail[0]));
        QVERIFY2(tail[1].contains(QStringLiteral("example.org")), qPrintable(tail[1]));
        QVERIFY(!box.text.contains(QLatin1Char('\r')));

        QCOMPARE(program.form().State().FileIndex, 0);
        QVERIFY(program.form().Surfaces().topLine->IsEmpty());
        QCOMPARE(program.control<QComboBox>(form1::kCodeChoice)->currentIndex(), 2);
    }

    // An error raised while a button is handled ends as a message box and not as the end of the
    // program. The list has no rows, and the index reported is -1. The caption is the program's
    // name, as HandleError() gives it, and not Error as in the program's own dialog.
    void changeWithAnEmptyLogListFailsAndTheProgramGoesOn()
    {
        ProgramDriver program;
        ModalBoxCatcher catcher;
        program.click(form1::kChange);
        QCOMPARE(catcher.boxes.size(), 1);
        ExpectBox(catcher.boxes[0], {.caption = QStringLiteral("Quellnor"),
                                     .icon = QMessageBox::Critical,
                                     .text = QStringLiteral("List index out of bounds (-1)"),
                                     .buttons = QStringList{"OK"},
                                     .modality = Qt::ApplicationModal});
        QCOMPARE(program.form().Surfaces().logList->Count(), 0);
        QVERIFY(program.form().Surfaces().topLine->IsEmpty());
        QCOMPARE(program.form().State().FileIndex, 0);
        // The event loop goes on: the next press is handled as usual.
        program.click(form1::kInfo);
        QCOMPARE(catcher.boxes.size(), 2);
        QCOMPARE(catcher.boxes[1].caption, QStringLiteral("Information"));
    }

    // No folder has been chosen, so the walk must not begin: the message comes with the caption
    // Error, and FileIndex stays at 0.
    void nextNilWithAnEmptyPathTextShowsTheErrorDialog()
    {
        ProgramDriver program;
        ModalBoxCatcher catcher;
        program.click(form1::kNextNil);
        QCOMPARE(catcher.boxes.size(), 1);
        ExpectBox(catcher.boxes[0], {.caption = QStringLiteral("Error"),
                                     .icon = QMessageBox::Critical,
                                     .text = QStringLiteral("No source directory set!"),
                                     .buttons = QStringList{"OK"},
                                     .modality = Qt::ApplicationModal});
        QVERIFY(program.form().Surfaces().topLine->IsEmpty());
        QCOMPARE(program.form().State().FileIndex, 0);
    }

    void errorDialogClosesWithOkEnterAndEsc_data()
    {
        QTest::addColumn<ModalBoxCatcher::Answer>("answer");
        QTest::newRow("click OK") << ModalBoxCatcher::Answer::ClickOk;
        QTest::newRow("Enter") << ModalBoxCatcher::Answer::Enter;
        QTest::newRow("Esc") << ModalBoxCatcher::Answer::Escape;
    }

    void errorDialogClosesWithOkEnterAndEsc()
    {
        QFETCH(ModalBoxCatcher::Answer, answer);
        ModalBoxCatcher catcher(answer);
        // The call returns only when the box is closed, so reaching the next line already shows
        // that the answer worked.
        windows::ShowErrorDialog(nullptr, QStringLiteral("No source directory set!"));
        QCOMPARE(catcher.boxes.size(), 1);
        QCOMPARE(catcher.boxes[0].buttons, QStringList{"OK"});  // closed by the answer itself
    }

    void errorDialogWrapsAtHalfTheScreenAndIsCentred()
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        ModalBoxCatcher catcher;
        windows::ShowErrorDialog(nullptr, QStringLiteral("Short text"));
        QString longText;
        // Words are added until the text, measured in the font of message boxes, is at least as
        // wide as the screen; it then cannot fit in half of it and has to wrap.
        while (QFontMetrics(QApplication::font("QMessageBox")).horizontalAdvance(longText) < screen.width())
            longText += QStringLiteral("word ");
        windows::ShowErrorDialog(nullptr, longText);
        QCOMPARE(catcher.boxes.size(), 2);
        const CaughtBox& shortBox = catcher.boxes[0];
        const CaughtBox& longBox = catcher.boxes[1];
        QVERIFY(shortBox.textWidth > 0);
        // Half the screen is a limit and not a fixed size: on a screen 1920 wide the short text
        // must stay below 480, while the long one must take 960.
        QVERIFY(shortBox.textWidth < screen.width() / 4);
        QCOMPARE(longBox.textWidth, screen.width() / 2);
        for (const CaughtBox& box : catcher.boxes)
            QVERIFY2((box.frame.center() - screen.center()).manhattanLength() <= 2,
                     qPrintable(QStringLiteral("%1,%2").arg(box.frame.center().x()).arg(box.frame.center().y())));
    }

    // The rows fit one rule on the last byte: a full stop is added when its value is above that of
    // '.', 0x2E. So ')' 0x29, '!' 0x21 and '-' 0x2D get none, while '/' 0x2F, digits and letters
    // do.
    void defaultErrorHandlerAddsAFullStop_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << QByteArray("File not found") << QStringLiteral("File not found.");
        QTest::newRow("digit") << QByteArray("I/O error 104") << QStringLiteral("I/O error 104.");
        QTest::newRow("parenthesis") << QByteArray("List index out of bounds (-1)")
                                     << QStringLiteral("List index out of bounds (-1)");
        QTest::newRow("full stop") << QByteArray("Done.") << QStringLiteral("Done.");
        QTest::newRow("exclamation") << QByteArray("Stop!") << QStringLiteral("Stop!");
        QTest::newRow("hyphen, before '.'") << QByteArray("a-") << QStringLiteral("a-");
        QTest::newRow("slash, after '.'") << QByteArray("a/") << QStringLiteral("a/.");
        // The byte B9 must count as 185; read as a signed char it would be negative, fall below
        // '.' and get no full stop.
        QTest::newRow("high byte") << QByteArray("\xB9") << QString::fromUtf8("\xC4\x85.");
        QTest::newRow("empty") << QByteArray("") << QString();
    }

    void defaultErrorHandlerAddsAFullStop()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, shown);
        ModalBoxCatcher catcher;
        windows::HandleError(nullptr, std::string_view(text.constData(), size_t(text.size())));
        QCOMPARE(catcher.boxes.size(), 1);
        ExpectBox(catcher.boxes[0],
                  {.caption = QStringLiteral("Quellnor"), .icon = QMessageBox::Critical, .text = shown});
    }

    void guardCatchesEveryError_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");
        QTest::newRow("I/O error") << 0 << QStringLiteral("File not found.");
        QTest::newRow("list index") << 1 << QStringLiteral("List index out of bounds (5)");
        QTest::newRow("other exception") << 2 << QStringLiteral("out of memory.");
        QTest::newRow("anything") << 3 << QStringLiteral("Unknown error.");
    }

    void guardCatchesEveryError()
    {
        QFETCH(int, kind);
        QFETCH(QString, shown);
        ModalBoxCatcher catcher;
        bool finished = false;
        // The action throws in each case, so RunGuarded() has to catch it and show one box; if the
        // exception got out, the line after the call would not be reached.
        windows::RunGuarded(nullptr, [&] {
            switch (kind) {
            case 0: throw platform::IoError(platform::kFileNotFound);
            case 1: throw platform::ListIndexError(5);
            case 2: throw std::runtime_error("out of memory");
            default: throw 42;
            }
        });
        finished = true;
        QVERIFY(finished);
        QCOMPARE(catcher.boxes.size(), 1);
        ExpectBox(catcher.boxes[0], {.caption = QStringLiteral("Quellnor"), .text = shown});
    }

    // Goes through one full step of the review: Start finds the NIL_ record and opens the other
    // station's log, a row and a code are chosen, and Change writes the log and the .err file. The
    // order matters, since each part uses the state the part before it left.
    void reviewStepThroughTheWidgets()
    {
        testing_support::TempFolder folder;
        std::vector<std::string> correspondent = WriteReviewFolder(folder);
        // The form gets pointers to these surfaces, so they are declared before the program and
        // outlive it.
        testing_support::HeadlessView folderWindow;
        folderWindow.ShowFolder(folder.path());

        ProgramDriver program;
        TForm1& form = program.form();
        form.SetFolderSurfaces(&folderWindow.pathText, &folderWindow.directory, &folderWindow.fileList);
        auto* topLine = program.control<QLineEdit>(form1::kTopLine);
        auto* logList = program.control<QListView>(form1::kLogList);
        ModalBoxCatcher catcher;

        // ClickStart() is called directly because the button itself is hidden and cannot be
        // pressed with the mouse.
        form.ClickStart();
        QCOMPARE(catcher.boxes.size(), 0);
        QCOMPARE(topLine->text(), QString::fromLatin1(kRecord));
        QCOMPARE(logList->model()->rowCount(), int(correspondent.size()));
        QCOMPARE(logList->model()->index(1, 0).data().toString(), QString::fromUtf8("SOAPBOX: \xC5\x81\xC3\xB3" "d\xC5\xBA"));
        // The first QSO of the same day after 0702 is selected and in view.
        QCOMPARE(form.Surfaces().logList->SelectedIndex(), 3);
        QCOMPARE(logList->selectionModel()->selectedRows().value(0).row(), 3);
        QVERIFY(logList->viewport()->rect().contains(logList->visualRect(logList->model()->index(3, 0))));
        auto* bar = program.control<QProgressBar>(form1::kProgress);
        QCOMPARE(bar->maximum(), 2);  // q1aa.cbr and q2bb.cbr
        QCOMPARE(bar->value(), 0);

        // The operator looks elsewhere, comes back, picks the next code and presses Change.
        ClickRow(logList, 4);
        QCOMPARE(form.Surfaces().logList->SelectedIndex(), 4);
        ClickRow(logList, 3);
        QCOMPARE(form.Surfaces().logList->SelectedIndex(), 3);
        auto* codes = program.control<QComboBox>(form1::kCodeChoice);
        codes->setFocus();
        QTest::keyClick(codes, Qt::Key_Down);
        QCOMPARE(codes->currentText(), QStringLiteral("DUPE"));
        program.click(form1::kChange);

        QCOMPARE(catcher.boxes.size(), 0);
        correspondent[3] = "QSO:  3510 CW 2007-08-05 0705 Q2BB 599 010 Q1AB 599 001 ###  DUPE";
        QCOMPARE(testing_support::ReadBytes(folder / "q2bb.cbr"), testing_support::CrLf(correspondent));
        // Q2BB was the one call in the file, so taking it out leaves nothing and the file is
        // removed.
        QVERIFY(!testing_support::PathExists(folder / "missed/q1ab.err"));
        QCOMPARE(logList->model()->index(3, 0).data().toString(), QString::fromLatin1(correspondent[3].c_str()));
        QCOMPARE(form.Surfaces().logList->SelectedIndex(), 3);
        QCOMPARE(topLine->text(), QString::fromLatin1(kRecord));
    }

    // A text typed into the code box that is no code is never added to the
    // choice, and Change refuses it, writing nothing.
    void typedCodeIsNeverAddedAndANonCodeRefused()
    {
        testing_support::TempFolder folder;
        WriteReviewFolder(folder);
        testing_support::HeadlessView folderWindow;
        folderWindow.ShowFolder(folder.path());
        ProgramDriver program;
        program.form().SetFolderSurfaces(&folderWindow.pathText, &folderWindow.directory, &folderWindow.fileList);
        ModalBoxCatcher catcher;
        program.form().ClickStart();

        auto* codes = program.control<QComboBox>(form1::kCodeChoice);
        codes->lineEdit()->selectAll();
        QTest::keyClicks(codes->lineEdit(), QStringLiteral("XYZW"));
        QTest::keyClick(codes->lineEdit(), Qt::Key_Return);
        QCOMPARE(codes->count(), 9);
        const std::string before = testing_support::ReadBytes(folder / "q2bb.cbr");
        program.click(form1::kChange);
        // Typed text adds no entry and leaves the selected one as it was, yet Change must go by
        // what the box shows and refuse XYZW.
        QCOMPARE(catcher.boxes.size(), 1);
        QCOMPARE(catcher.boxes[0].caption, QStringLiteral("Error"));
        QCOMPARE(catcher.boxes[0].text, QStringLiteral("Unknown review code XYZW."));
        QCOMPARE(testing_support::ReadBytes(folder / "q2bb.cbr"), before);
        QVERIFY(testing_support::PathExists(folder / "missed/q1ab.err"));
    }

    void selectShowsOrRaisesTheFolderWindow()
    {
        ProgramDriver program;
        TForm2* folder = program.windows.folder;
        program.click(form1::kSelect);
        QVERIFY(folder->isVisible());
        // The second press finds the folder window already open and must leave it open, not toggle
        // it; the main window stays visible beside it.
        program.click(form1::kSelect);
        QVERIFY(folder->isVisible());
        QVERIFY(program.form().isVisible());
        QCOMPARE(program.form().State().FileIndex, 0);
        folder->hide();
    }

    void exitAndClosingEndTheEventLoop_data()
    {
        QTest::addColumn<bool>("byExit");
        QTest::newRow("Exit") << true;
        QTest::newRow("closing the main window") << false;
    }

    void exitAndClosingEndTheEventLoop()
    {
        QFETCH(bool, byExit);
        ProgramDriver program;
        program.click(form1::kSelect);  // the folder window open does not keep the program alive
        bool stoppedByTest = false;
        // The press is queued and runs once exec() has started, because a request to quit made
        // before the loop runs would have no effect.
        QTimer::singleShot(0, &program.form(), [&] {
            if (byExit)
                program.click(form1::kExit);
            else
                program.form().close();
        });
        QTimer::singleShot(5000, qApp, [&] {
            stoppedByTest = true;
            QCoreApplication::exit(1);
        });
        ModalBoxCatcher catcher;  // nothing may ask
        const int code = QCoreApplication::exec();
        QVERIFY(!stoppedByTest);
        QCOMPARE(code, 0);
        QCOMPARE(catcher.boxes.size(), 0);
    }

    void pictureOfTheMainWindow()
    {
        testing_support::TempFolder folder;
        std::vector<std::string> lines{"START-OF-LOG: 3.0", "CALLSIGN: Q2BB", "CONTEST: SP-DX", "NAME: \xA3ukasz Wi\x9Cniewski",
                                       "ADDRESS: ul. \xAF\xF3\xB3ta 5, \xA3\xF3" "d\x9F"};
        // QSOs come every five minutes from 0600: i = 13 gives hour 7 and minute 5. That is the
        // first after the record's 0702, and with five header lines before the QSOs it stands at
        // row 18.
        for (int i = 0; i < 30; ++i) {
            char line[128];
            std::snprintf(line, sizeof line, "QSO:  3510 CW 2007-08-05 %02d%02d Q2BB          599 %03d    Q%dX%c        599 %03d    ###  %s",
                          6 + i / 12, (i * 5) % 60, i + 1, i % 9, 'A' + i % 26, 100 + i, i == 17 ? "????" : "_OK_");
            lines.push_back(line);
        }
        lines.push_back("END-OF-LOG:");
        folder.Write("q2bb.cbr", testing_support::CrLf(lines));
        folder.Write("q1aa.cbr", testing_support::CrLf({"START-OF-LOG: 3.0",
                                                        "QSO:  3510 CW 2007-08-05 0702 Q1AA          599 001    Q2BB          599 010    ###  NIL_",
                                                        "END-OF-LOG:"}));
        testing_support::HeadlessView folderWindow;
        folderWindow.ShowFolder(folder.path());
        ProgramDriver program;
        program.form().SetFolderSurfaces(&folderWindow.pathText, &folderWindow.directory, &folderWindow.fileList);
        ModalBoxCatcher catcher;
        program.form().ClickStart();
        QCOMPARE(catcher.boxes.size(), 0);
        QVERIFY(program.form().Surfaces().logList->SelectedIndex() > 0);

        const QString pictures = window_testing::PicturesFolder();
        QVERIFY(QDir().mkpath(pictures));
        const QString file = pictures + QStringLiteral("/main_window.png");
        const QImage picture = program.form().grab().toImage();
        // The image is in device pixels, so its size is divided by the pixel ratio: at a ratio of
        // 2 it is 1726 by 912 and still stands for 863 by 456.
        QCOMPARE(picture.size() / picture.devicePixelRatio(), QSize(863, 456));
        // No pixels are compared; the picture is saved to be looked at, and the test requires just
        // the size and a written file.
        QVERIFY(picture.save(file, "PNG"));
        qInfo("picture of the main window: %s", qPrintable(file));
    }
};


// Makes main(), which creates the QApplication and runs the slots. The .moc file is included at
// the end because the class with Q_OBJECT is defined in this source file, and its generated code
// must see the full class.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
