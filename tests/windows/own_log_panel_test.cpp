// The record's own log around it (Ctrl+R), driven through the real
// widgets: the lines of the checked log around the record, the record in
// bold, following each walk step.

#include "windows/main/form1_controls.h"
#include "windows/main/Unit1.h"
#include "windows/main/own_log_panel.h"
#include "modal_box_catcher.h"
#include "program_driver.h"
#include "support/headless_surfaces.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QTest>

namespace form1 = windows::form1;
using window_testing::ModalBoxCatcher;
using window_testing::ProgramDriver;

namespace {

// Builds a log line whose time counts `minute` from 0700 and whose sent number is 100 + minute: 39
// gives 0739 and 139. The minutes used below all give different lines, so comparing texts tells
// which line is shown.
std::string Qso(int minute, const char* worked, const char* code)
{
    char time[5];
    std::snprintf(time, sizeof time, "%02d%02d", 7 + minute / 60, minute % 60);
    return std::string("QSO:  3510 CW 2007-08-05 ") + time + " Q1AA 599 " + std::to_string(100 + minute) + " " +
           worked + " 599 010 ###  " + code;
}

} // namespace

class OwnLogPanelTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { windows::PrepareApplication(*qobject_cast<QApplication*>(QCoreApplication::instance())); }

    void ctrlRShowsTheLinesAroundTheRecordAndFollowsTheWalk()
    {
        testing_support::TempFolder folder;
        testing_support::HeadlessView view;
        // Q1AA's log: header (2 lines), 40 QSOs; records at QSOs 5 and 30
        // (lines 8 and 33).
        std::vector<std::string> lines{"START-OF-LOG: 3.0", "CALLSIGN: Q1AA"};
        for (int q = 0; q < 40; ++q)
            lines.push_back(Qso(q, q == 5 || q == 30 ? "Q2BB" : "Q7GG", q == 5 || q == 30 ? "NIL_" : "_OK_"));
        lines.push_back("END-OF-LOG:");
        folder.Write("q1aa.cbr", testing_support::CrLf(lines));
        // This log has no QSO line, so it adds no record to the walk, which then has just two.
        folder.Write("q2bb.cbr", testing_support::CrLf({"START-OF-LOG: 3.0", "END-OF-LOG:"}));
        view.ShowFolder(folder.path());
        ProgramDriver program({.folderView = &view, .active = true});
        ModalBoxCatcher catcher;
        program.form().ClickStart();
        QCOMPARE(program.topLine().toStdString(), lines[7]);

        windows::OwnLogPanel* panel = program.form().OwnLog();
        QVERIFY(panel && !panel->isVisible());
        program.key(Qt::Key_R, Qt::ControlModifier);
        QVERIFY(panel->isVisible());
        QListWidget* shown = panel->Lines();
        // Lines 1 to 18: seven before the record (line 8), ten after it.
        QCOMPARE(shown->count(), 18);
        QCOMPARE(shown->item(0)->text().toStdString(), lines[0]);
        for (int row = 0; row < shown->count(); ++row)
            QCOMPARE(shown->item(row)->font().bold(), row == 7);
        QCOMPARE(panel->Caption()->text(), QStringLiteral("q1aa.cbr, lines 1 to 18, the record 8 in bold"));

        program.click(form1::kNextNil); // Next NIL_: the record at line 33
        QCOMPARE(program.topLine().toStdString(), lines[32]);
        QTRY_COMPARE(shown->item(0)->text().toStdString(), lines[22]);
        QCOMPARE(shown->count(), 21);
        QVERIFY(shown->item(10)->font().bold());
        QCOMPARE(shown->item(10)->text().toStdString(), lines[32]);
        // The catcher was there before the start, so this covers both walk steps and the opening
        // of the panel.
        QCOMPARE(catcher.boxes.size(), 0);

        const QString pictures = qEnvironmentVariable("QUELLNOR_PICTURES", QDir::currentPath());
        QVERIFY(QDir().mkpath(pictures));
        QVERIFY(panel->grab().save(pictures + QStringLiteral("/own_log_panel.png"), "PNG"));

        program.click(form1::kNextNil); // the end of the walk
        // No third NIL_ is left, so the walk ends in a box; the catcher's default answer clicks
        // its OK, which lets the click above return.
        QCOMPARE(catcher.boxes.size(), 1);
        QTRY_COMPARE(shown->count(), 0);
        QCOMPARE(panel->Caption()->text(), QStringLiteral("No record shown"));
        // Sent to the form itself, not to whichever widget has the focus; the shortcut that opened
        // the panel now hides it.
        QTest::keyClick(&program.form(), Qt::Key_R, Qt::ControlModifier);
        QVERIFY(!panel->isVisible());
    }
};

QTEST_MAIN(OwnLogPanelTest)
#include "own_log_panel_test.moc"
