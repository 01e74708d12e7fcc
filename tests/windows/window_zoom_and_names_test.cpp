// Both windows as a screen reader sees them: every control of the
// accessible tree named, the hidden ones left out; and the main window's
// zoom: steps of 25 %, more rows as it grows, always wholly on the screen.
// Run offscreen on a 1280 x 1024 screen, under Xvfb, and under Xvfb at a
// scale of 2 (a 640 x 512 screen to the program).

#include "windows/main/Unit1.h"
#include "windows/folder/Unit2.h"
#include "windows/main/fixed_row_list_view.h"
#include "modal_box_catcher.h"
#include "program_driver.h"
#include "windows/program_start.h"
#include "support/temp_folder.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <set>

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
    nodes.push_back({node->text(QAccessible::Name), node->role(), bool(node->state().invisible), node->object()});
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
    case QAccessible::StatusBar:
        return true;
    default:
        return false;
    }
}

QString PicturePath(const QString& name)
{
    const QString pictures = qEnvironmentVariable("QUELLNOR_PICTURES", QDir::currentPath());
    QDir().mkpath(pictures);
    return pictures + QLatin1Char('/') + name;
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
        program.click("Button4");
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
        auto* codes = program.control<QComboBox>("ComboBox1");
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
        program.click("Button4");
        QWidget* folderWindow = program.windows.folder;
        folderWindow->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(folderWindow));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(folderWindow->isHidden());

        program.click("Button4");
        folderWindow->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(folderWindow));
        auto* select = program.folder<QPushButton>("Button1");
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
            return area.contains(frame) ? QString() : QStringLiteral("frame %1,%2 %3x%4 off %5x%6")
                                                             .arg(frame.x()).arg(frame.y())
                                                             .arg(frame.width()).arg(frame.height())
                                                             .arg(area.width()).arg(area.height());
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
        auto* change = program.control<QPushButton>("Button5");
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
            QVERIFY2(list->RowsInView() >= rows, qPrintable(QString::number(list->RowsInView())));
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
};

QTEST_MAIN(WindowZoomAndNamesTest)
#include "window_zoom_and_names_test.moc"
