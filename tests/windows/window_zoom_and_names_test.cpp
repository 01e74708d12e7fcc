// Both windows as a screen reader sees them: every control of the
// accessible tree named, the hidden ones left out; and the main window's
// zoom: steps of 25 %, more rows as it grows, always wholly on the screen.
// Run offscreen on a 1280 x 1024 screen, under Xvfb, and under Xvfb at a
// scale of 2 (a 640 x 512 screen to the program).

#include "windows/main/form1_controls.h"
#include "windows/folder/form2_controls.h"
#include "windows/main/Unit1.h"
#include "windows/folder/Unit2.h"
#include "windows/main/fixed_row_list_view.h"
#include "modal_box_catcher.h"
#include "program_driver.h"
#include "windows/program_start.h"
#include "support/headless_surfaces.h"
#include "support/temp_folder.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace form1 = windows::form1;
namespace form2 = windows::form2;
using window_testing::ModalBoxCatcher;
using window_testing::ProgramDriver;

namespace {

struct Node {
    QString name;
    QAccessible::Role role;
    bool invisible;
    QObject* object;
};

void Walk(QAccessibleInterface* node, std::vector<Node>& nodes, int depth = 0)
{
    if (!node || depth > 12)
        return;
    bool invisible = node->state().invisible;
#if QT_VERSION < QT_VERSION_CHECK(6, 4, 0)
    // Qt 6.1 gives an item view's interface no state at all, so a closed
    // list says nothing of being hidden: its widget tells instead.
    if (auto* widget = qobject_cast<QWidget*>(node->object()); widget && !widget->isVisible())
        invisible = true;
#endif
    nodes.push_back({node->text(QAccessible::Name), node->role(), invisible, node->object()});
    for (int i = 0; i < node->childCount(); ++i)
        Walk(node->child(i), nodes, depth + 1);
}

std::vector<Node> Tree(QWidget* window)
{
    std::vector<Node> nodes;
    Walk(QAccessible::queryAccessibleInterface(window), nodes);
    return nodes;
}

// The roles of the controls an operator works with.
bool IsControl(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::EditableText:
    case QAccessible::List:
    case QAccessible::ComboBox:
    case QAccessible::Tree:
    case QAccessible::Table:
    case QAccessible::ProgressBar:
    case QAccessible::StatusBar: return true;
    default: return false;
    }
}

QString PicturePath(const QString& name)
{
    const QString pictures = qEnvironmentVariable("QUELLNOR_PICTURES", QDir::currentPath());
    QDir().mkpath(pictures);
    return pictures + QLatin1Char('/') + name;
}

// The form's controls at 100 %, and how each follows the window's room
// beyond its size: moved right, stretched wider, moved down, made taller.
struct Placed {
    const char* name;
    QRect at;
    bool right, wider, down, taller;
};
const Placed kControls[] = {
    {form1::kTopLine, {16, 16, 833, 23}, false, true, false, false},
    {form1::kLogList, {16, 48, 833, 337}, false, true, false, true},
    {form1::kSelect, {16, 392, 73, 25}, false, false, true, false},
    {form1::kInfo, {96, 392, 73, 25}, false, false, true, false},
    {form1::kCodeChoice, {320, 392, 89, 21}, false, false, true, false},
    {form1::kChange, {424, 392, 75, 25}, false, false, true, false},
    {form1::kNextNil, {568, 392, 83, 25}, false, false, true, false},
    {form1::kExit, {768, 392, 81, 25}, true, false, true, false},
    {form1::kProgress, {0, 421, 863, 16}, false, true, true, false},
    {form1::kStatusBar, {0, 437, 863, 19}, false, true, true, false},
};

int Scaled(int pixels, int percent)
{
    return int(std::lround(pixels * percent / 100.0));
}

// Where a control is at `percent` in a window `room` larger than that step's
// size; empty when it is there.
QString Misplaced(ProgramDriver& program, int percent, QSize room)
{
    QString wrong;
    for (const Placed& control : kControls) {
        const QRect& at = control.at;
        QRect wanted(Scaled(at.x(), percent), Scaled(at.y(), percent), Scaled(at.width(), percent),
                     Scaled(at.height(), percent));
        wanted.translate(control.right ? room.width() : 0, control.down ? room.height() : 0);
        wanted.setSize(wanted.size() + QSize(control.wider ? room.width() : 0, control.taller ? room.height() : 0));
        const QRect shown = program.control<QWidget>(control.name)->geometry();
        if (shown != wanted)
            wrong += QStringLiteral("%1 at %2,%3 %4x%5, not %6,%7 %8x%9; ")
                         .arg(QLatin1String(control.name))
                         .arg(shown.x())
                         .arg(shown.y())
                         .arg(shown.width())
                         .arg(shown.height())
                         .arg(wanted.x())
                         .arg(wanted.y())
                         .arg(wanted.width())
                         .arg(wanted.height());
    }
    return wrong;
}

// A record of q1aa against Q2BB, whose log of 300 lines fills any list.
void WriteLongLog(testing_support::TempFolder& folder)
{
    folder.Write("q1aa.cbr", "START-OF-LOG: 3.0\r\n"
                             "QSO:  3510 CW 2007-08-05 0702 Q1AA 599 001 Q2BB 599 010 ###  NIL_\r\n"
                             "END-OF-LOG:\r\n");
    std::string log = "START-OF-LOG: 3.0\r\nCALLSIGN: Q2BB\r\n";
    for (int qso = 0; qso < 300; ++qso) {
        char line[96];
        std::snprintf(line, sizeof line, "QSO:  3510 CW 2007-08-05 %02d%02d Q2BB 599 %03d Q9K%c 599 001 ###  _OK_\r\n",
                      6 + qso / 60, qso % 60, qso + 1, 'A' + qso % 26);
        log += line;
    }
    log += "END-OF-LOG:\r\n";
    folder.Write("q2bb.cbr", log);
    folder.Write("missed/q1ab.err", "Q2BB\r\n");
}

} // namespace

class WindowZoomAndNamesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        windows::PrepareApplication(*qobject_cast<QApplication*>(QCoreApplication::instance()));
        const QScreen* screen = QGuiApplication::primaryScreen();
        qInfo("screen %dx%d available, device pixel ratio %.2f", screen->availableGeometry().width(),
              screen->availableGeometry().height(), screen->devicePixelRatio());
    }

    // Every control of both windows has a name, the names the folder window
    // and the code box are known by among them; nothing hidden is there.
    void everyControlOfBothWindowsIsNamed()
    {
        testing_support::TempFolder folder;
        folder.Write("q1aa.cbr", "START-OF-LOG: 3.0\r\n");
        ProgramDriver program({.currentFolder = folder.path()});
        program.click(form1::kSelect);
        QWidget* folderWindow = program.windows.folder;
        QVERIFY(QTest::qWaitForWindowExposed(folderWindow));

        std::set<QString> names;
        for (QWidget* window : {static_cast<QWidget*>(&program.form()), folderWindow}) {
            for (const Node& node : Tree(window)) {
                // The form's hidden controls are left out; a combo box's
                // closed list of entries is the box's own part.
                if (node.object && node.object->parent() == window)
                    QVERIFY2(!node.invisible, qPrintable(node.object->objectName() + " is hidden but exposed"));
                if (IsControl(node.role) && !node.invisible)
                    QVERIFY2(!node.name.isEmpty(),
                             qPrintable(QStringLiteral("a control without a name (role %1, %2)")
                                            .arg(int(node.role))
                                            .arg(node.object ? node.object->objectName() : QString())));
                names.insert(node.name);
            }
        }
        for (const char* wanted : {"Folder path", "Folders", "Files", "Drive", "Review code", "Top line", "Log list",
                                   "Select", "Exit", "Change", "Next NIL_", "Info", "Status bar", "Progress"})
            QVERIFY2(names.count(QString::fromLatin1(wanted)), wanted);
        // The hidden Start button and scratch list are not there at all.
        for (const char* unwanted : {"Start", "Scratch list"})
            QVERIFY2(!names.count(QString::fromLatin1(unwanted)), unwanted);
        // The code box and its field are named by their role, the code is
        // the box's value, its entries its list's.
        auto* codes = program.control<QComboBox>(form1::kCodeChoice);
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(codes);
        QCOMPARE(box->text(QAccessible::Name), QStringLiteral("Review code"));
        QCOMPARE(box->role(), QAccessible::ComboBox);
        QCOMPARE(box->text(QAccessible::Value), QStringLiteral("CALL"));
        QCOMPARE(box->childCount(), 2);
        QCOMPARE(box->child(1)->role(), QAccessible::List);
        QCOMPARE(box->child(1)->childCount(), 9);
        QCOMPARE(box->indexOfChild(box->child(0)), 0);
        QCOMPARE(QAccessible::queryAccessibleInterface(codes->lineEdit())->text(QAccessible::Name),
                 QStringLiteral("Review code"));
    }

    // Escape closes the folder window; Enter presses its focused button.
    void folderWindowKeys()
    {
        testing_support::TempFolder folder;
        folder.Write("q1aa.cbr", "START-OF-LOG: 3.0\r\n");
        ProgramDriver program({.currentFolder = folder.path()});
        ModalBoxCatcher catcher;
        program.click(form1::kSelect);
        QWidget* folderWindow = program.windows.folder;
        folderWindow->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(folderWindow));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(folderWindow->isHidden());

        program.click(form1::kSelect);
        folderWindow->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(folderWindow));
        auto* select = program.folder<QPushButton>(form2::kSelect);
        select->setFocus();
        QTest::keyClick(select, Qt::Key_Return);
        // Select hides the window and starts the review: a log without a
        // record, all the folder holds, ends the walk.
        QTRY_VERIFY(folderWindow->isHidden());
        QCOMPARE(catcher.boxes.size(), 1);
        QCOMPARE(catcher.boxes[0].text, QStringLiteral("All files checked!"));
    }

    // Ctrl+Plus, Ctrl+Minus and Ctrl+0 in steps of 25 %: the window, its
    // controls and fonts scale together, the list shows more rows as it
    // grows, and the window stays wholly on the available area, never
    // larger than fits.
    void zoomStepsAndTheScreen()
    {
        ProgramDriver program({.active = true});
        windows::TForm1& form = program.form();
        const QRect area = form.screen()->availableGeometry();
        const auto onScreen = [&] {
            const QRect frame = form.frameGeometry();
            return area.contains(frame) ? QString()
                                        : QStringLiteral("frame %1,%2 %3x%4 off %5x%6")
                                              .arg(frame.x())
                                              .arg(frame.y())
                                              .arg(frame.width())
                                              .arg(frame.height())
                                              .arg(area.width())
                                              .arg(area.height());
        };
        QVERIFY2(onScreen().isEmpty(), qPrintable(onScreen()));
        const QSize frameRoom = form.frameGeometry().size() - form.size();
        const bool fitsAt100 = 863 + frameRoom.width() <= area.width() && 456 + frameRoom.height() <= area.height();
        const int start = form.width() * 100 / 863;
        if (fitsAt100)
            QCOMPARE(form.size(), QSize(863, 456));
        else
            QVERIFY2(start < 100 && start % 25 == 0, qPrintable(QString::number(start)));
        form.grab().save(PicturePath(QStringLiteral("main_window_zoom_%1.png").arg(start)));

        auto* list = qobject_cast<windows::FixedRowListView*>(program.logList());
        auto* change = program.control<QPushButton>(form1::kChange);
        int rows = list->RowsInView();
        int percent = start;
        // In, until the screen holds no more.
        for (int step = 0; step < 20; ++step) {
            program.key(Qt::Key_Plus, Qt::ControlModifier);
            const int now = int(std::lround(form.width() * 100.0 / 863));
            QVERIFY2(onScreen().isEmpty(), qPrintable(onScreen()));
            if (now == percent)
                break;
            QCOMPARE(now, percent + 25);
            QCOMPARE(form.height(), int(std::lround(456 * now / 100.0)));
            QCOMPARE(change->geometry(), QRect(int(std::lround(424 * now / 100.0)), int(std::lround(392 * now / 100.0)),
                                               int(std::lround(75 * now / 100.0)), int(std::lround(25 * now / 100.0))));
            QVERIFY(change->font().pixelSize() > 0);
#if defined(_WIN32)
            // The Windows style frames the list a few pixels tighter, so a
            // step's rounded row height may cost one row there.
            const int slack = 1;
#else
            const int slack = 0;
#endif
            QVERIFY2(list->RowsInView() >= rows - slack, qPrintable(QString::number(list->RowsInView())));
            rows = list->RowsInView();
            percent = now;
        }
        // The largest step: one more would not fit.
        const int larger = int(std::lround(863 * (percent + 25) / 100.0)) + frameRoom.width();
        const int taller = int(std::lround(456 * (percent + 25) / 100.0)) + frameRoom.height();
        QVERIFY(percent == 400 || larger > area.width() || taller > area.height());
        form.grab().save(PicturePath(QStringLiteral("main_window_zoom_%1.png").arg(percent)));

        program.key(Qt::Key_Minus, Qt::ControlModifier);
        if (percent > 50)
            QCOMPARE(int(std::lround(form.width() * 100.0 / 863)), percent - 25);
        program.key(Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(int(std::lround(form.width() * 100.0 / 863)), fitsAt100 ? 100 : start);
        QVERIFY2(onScreen().isEmpty(), qPrintable(onScreen()));
    }

    void aLargerWindowShowsMoreRows_data()
    {
        QTest::addColumn<int>("stepsIn");
        QTest::newRow("at 100 %") << 0;
        QTest::newRow("one step in") << 1;
    }
    // Made larger, the window gives its room to the log list, which shows
    // more rows; the buttons keep their sizes, the row of them and the bars
    // move down, Exit keeps to the right. A zoom step scales the room too,
    // and back at the window's own size every control is where it was.
    void aLargerWindowShowsMoreRows()
    {
        QFETCH(int, stepsIn);
        testing_support::TempFolder folder;
        WriteLongLog(folder);
        testing_support::HeadlessView view;
        view.ShowFolder(folder.path());
        ProgramDriver program({.folderView = &view, .active = true});
        ModalBoxCatcher catcher;
        program.form().ClickStart();
        QVERIFY(catcher.boxes.empty());
        windows::TForm1& form = program.form();
        auto* list = qobject_cast<windows::FixedRowListView*>(program.logList());
        QVERIFY(list->model()->rowCount() > 300);
        for (int step = 0; step < stepsIn; ++step)
            program.key(Qt::Key_Plus, Qt::ControlModifier);
        const int percent = int(std::lround(form.width() * 100.0 / 863));
        const QSize own = form.size();
        QCOMPARE(own, QSize(Scaled(863, percent), Scaled(456, percent)));
        QVERIFY2(Misplaced(program, percent, QSize(0, 0)).isEmpty(),
                 qPrintable(Misplaced(program, percent, QSize(0, 0))));
        const int rowHeight = std::max(1, Scaled(15, percent));
        const int rows = list->RowsInView();
        if (percent == 100)
            QCOMPARE(rows, 22);

        const QRect area = form.screen()->availableGeometry();
        const QSize frame = form.frameGeometry().size() - form.size();
        const QSize room(std::min(120, area.width() - frame.width() - own.width()),
                         std::min(160, area.height() - frame.height() - own.height()));
        if (room.height() < 3 * rowHeight || room.width() < 0)
            QSKIP("the screen leaves no room for a larger window");
        // As an operator drags the window's bottom right corner, the window
        // at the top left of the screen.
        form.move(area.topLeft());
        form.resize(own + room);
        QTRY_COMPARE(form.size(), own + room);
        QVERIFY2(Misplaced(program, percent, room).isEmpty(), qPrintable(Misplaced(program, percent, room)));
        QVERIFY2(list->RowsInView() >= rows + room.height() / rowHeight,
                 qPrintable(QStringLiteral("%1 rows, %2 before").arg(list->RowsInView()).arg(rows)));
        QVERIFY(area.contains(form.frameGeometry()));
        form.grab().save(PicturePath(QStringLiteral("main_window_larger_%1.png").arg(percent)));

        // A step in scales the window with its room, as far as the screen
        // holds it; the room is the list's still.
        program.key(Qt::Key_Plus, Qt::ControlModifier);
        const int larger = int(std::lround(form.minimumWidth() * 100.0 / 863));
        if (larger != percent) {
            QCOMPARE(larger, percent + 25);
            QCOMPARE(form.minimumSize(), QSize(Scaled(863, larger), Scaled(456, larger)));
            const QSize scaledRoom = form.size() - form.minimumSize();
            const QSize wanted(int(std::lround(room.width() * double(larger) / percent)),
                               int(std::lround(room.height() * double(larger) / percent)));
            const QSize held = area.size() - frame - form.minimumSize();
            QVERIFY2(std::abs(scaledRoom.width() - std::min(wanted.width(), held.width())) <= 1 &&
                         std::abs(scaledRoom.height() - std::min(wanted.height(), held.height())) <= 1,
                     qPrintable(QStringLiteral("room %1x%2").arg(scaledRoom.width()).arg(scaledRoom.height())));
            QVERIFY2(Misplaced(program, larger, scaledRoom).isEmpty(),
                     qPrintable(Misplaced(program, larger, scaledRoom)));
            QVERIFY(list->RowsInView() > Scaled(337, larger) / Scaled(15, larger));
            QVERIFY(area.contains(form.frameGeometry()));
            form.grab().save(PicturePath(QStringLiteral("main_window_larger_%1.png").arg(larger)));
            qInfo("room %dx%d at %d %%, scaled to %dx%d at %d %%", room.width(), room.height(), percent,
                  scaledRoom.width(), scaledRoom.height(), larger);
            const bool heldAll = wanted.width() <= held.width() && wanted.height() <= held.height();
            program.key(Qt::Key_Minus, Qt::ControlModifier);
            QCOMPARE(form.minimumSize(), own);
            // A step out gives the room back as it was, but for rounding.
            const QSize back = form.size() - own;
            if (heldAll)
                QVERIFY2(std::abs(back.width() - room.width()) <= 1 && std::abs(back.height() - room.height()) <= 1,
                         qPrintable(QStringLiteral("room %1x%2").arg(back.width()).arg(back.height())));
            QVERIFY2(Misplaced(program, percent, back).isEmpty(), qPrintable(Misplaced(program, percent, back)));
        }

        // Back at the window's own size, every control where it was.
        form.resize(own);
        QTRY_COMPARE(form.size(), own);
        QVERIFY2(Misplaced(program, percent, QSize(0, 0)).isEmpty(),
                 qPrintable(Misplaced(program, percent, QSize(0, 0))));
        QCOMPARE(list->RowsInView(), rows);
    }

    // Maximized, the window fills the screen's available area and the list
    // the room; restored, the window is as before.
    void maximizedAndRestored()
    {
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            QSKIP("no window manager maximizes the window here");
        testing_support::TempFolder folder;
        WriteLongLog(folder);
        testing_support::HeadlessView view;
        view.ShowFolder(folder.path());
        ProgramDriver program({.folderView = &view, .active = true});
        ModalBoxCatcher catcher;
        program.form().ClickStart();
        windows::TForm1& form = program.form();
        auto* list = qobject_cast<windows::FixedRowListView*>(program.logList());
        const QSize own = form.size();
        const int rows = list->RowsInView();
        form.showMaximized();
        QTRY_VERIFY(form.size() != own);
        const QRect area = form.screen()->availableGeometry();
        QVERIFY(area.contains(form.frameGeometry()));
        const int percent = int(std::lround(own.width() * 100.0 / 863));
        const QSize room = form.size() - own;
        QVERIFY(room.width() > 0 && room.height() > 0);
        QVERIFY2(Misplaced(program, percent, room).isEmpty(), qPrintable(Misplaced(program, percent, room)));
        QVERIFY(list->RowsInView() > rows);
        form.grab().save(PicturePath(QStringLiteral("main_window_maximized_%1.png").arg(percent)));
        // A step in, maximized: the rows grow, the window stays; the list
        // keeps the room.
        const QSize maximized = form.size();
        program.key(Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(form.size(), maximized);
        const int larger = int(std::lround(form.minimumWidth() * 100.0 / 863));
        QCOMPARE(larger, percent + 25);
        QVERIFY2(Misplaced(program, larger, form.size() - form.minimumSize()).isEmpty(),
                 qPrintable(Misplaced(program, larger, form.size() - form.minimumSize())));
        program.key(Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(form.size(), maximized);
        form.showNormal();
        QTRY_COMPARE(form.size(), own);
        QVERIFY2(Misplaced(program, percent, QSize(0, 0)).isEmpty(),
                 qPrintable(Misplaced(program, percent, QSize(0, 0))));
    }
};

QTEST_MAIN(WindowZoomAndNamesTest)
#include "window_zoom_and_names_test.moc"
