// Find by call in the main window's log list, driven through the real
// widgets: Ctrl+F opens the field above the list, typing selects the row
// whose worked call holds the text, F3 in the field the next one (not Next
// NIL_), Escape closes it and gives the list the keys back.

#include "windows/main/Unit1.h"
#include "modal_box_catcher.h"
#include "program_driver.h"
#include "support/headless_surfaces.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QTest>

using window_testing::ModalBoxCatcher;
using window_testing::ProgramDriver;

namespace {

std::string Qso(const char* time, const char* own, const char* worked, const char* code)
{
    return std::string("QSO:  3510 CW 2007-08-05 ") + time + " " + own + " 599 001 " + worked + " 599 010 ###  " + code;
}

const std::string kRecord = Qso("0702", "Q1AA", "Q2BB", "NIL_");

} // namespace

class LogListFindTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { windows::PrepareApplication(*qobject_cast<QApplication*>(QCoreApplication::instance())); }

    void typingAndF3FindTheWorkedCallAndEscapeCloses()
    {
        testing_support::TempFolder folder;
        testing_support::HeadlessView view;
        folder.Write("q1aa.cbr", testing_support::CrLf({"START-OF-LOG: 3.0", kRecord, "END-OF-LOG:"}));
        folder.Write("q2bb.cbr", testing_support::CrLf({
                                     "START-OF-LOG: 3.0",                 // 0
                                     "CALLSIGN: Q2BB",                    // 1
                                     Qso("0650", "Q2BB", "Q1AB", "????"), // 2
                                     Qso("0655", "Q2BB", "Q7GG", "_OK_"), // 3
                                     Qso("0705", "Q2BB", "Q1AA", "????"), // 4: selected on arrival
                                     Qso("0710", "Q2BB", "Q4DD", "_OK_"), // 5
                                     Qso("0715", "Q2BB", "Q1AB", "????"), // 6
                                     "END-OF-LOG:",
                                 }));
        view.ShowFolder(folder.path());
        ProgramDriver program({.folderView = &view, .active = true});
        ModalBoxCatcher catcher;
        program.form().ClickStart();
        QCOMPARE(program.topLine(), QString::fromStdString(kRecord));
        QCOMPARE(program.selectedIndex(), 4);

        auto* field = program.main<QLineEdit>("FindCall");
        const QRect listBefore = program.logList()->geometry();
        QVERIFY(!field->isVisible());
        program.key(Qt::Key_F, Qt::ControlModifier);
        QVERIFY(field->isVisible());
        QVERIFY(field->hasFocus());
        // Above the list, as wide as it; the list gives up the field's height.
        const QRect list = program.logList()->geometry();
        QCOMPARE(field->geometry().topLeft(), listBefore.topLeft());
        QCOMPARE(field->width(), listBefore.width());
        QCOMPARE(list.top(), field->geometry().bottom() + 1);
        QCOMPARE(list.bottom(), listBefore.bottom());

        QTest::keyClicks(field, QStringLiteral("q1a"));
        QCOMPARE(program.selectedIndex(), 4); // the selected row holds it already
        QTest::keyClick(field, Qt::Key_B);    // "q1ab": on from there, wrapping round
        QCOMPARE(program.selectedIndex(), 6);
        QTest::keyClick(field, Qt::Key_F3);
        QCOMPARE(program.selectedIndex(), 2); // round to the top
        QTest::keyClick(field, Qt::Key_F3);
        QCOMPARE(program.selectedIndex(), 6);
        // F3 stayed the field's: Next NIL_ did not run.
        QCOMPARE(program.topLine(), QString::fromStdString(kRecord));
        QCOMPARE(catcher.boxes.size(), 0);

        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("Q9ZZ")); // nothing holds it: the row stays
        QCOMPARE(program.selectedIndex(), 6);
        QVERIFY(field->palette().color(QPalette::Text) != QColor(Qt::black));

        const QString pictures = qEnvironmentVariable("QUELLNOR_PICTURES", QDir::currentPath());
        QVERIFY(QDir().mkpath(pictures));
        QVERIFY(program.form().grab().save(pictures + QStringLiteral("/main_window_find_call.png"), "PNG"));

        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(!field->isVisible());
        QCOMPARE(program.logList()->geometry(), listBefore);
        QVERIFY(program.logList()->hasFocus());
        // The window's F3 is Next NIL_ again.
        program.key(Qt::Key_F3);
        QCOMPARE(catcher.boxes.size(), 1);
        QCOMPARE(catcher.boxes[0].text, QStringLiteral("All files checked!"));
    }
};

QTEST_MAIN(LogListFindTest)
#include "log_list_find_test.moc"
