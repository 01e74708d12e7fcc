// What the main window tells the operator as a review goes: the status bar
// after each step, the review code chosen for one record only, the code
// typed into the code box, the landing row in the middle of the list, and
// the tooltip hidden as the walk moves on. Real widgets on real folders.

#include "windows/main/form1_controls.h"
#include "windows/main/Unit1.h"
#include "windows/main/fixed_row_list_view.h"
#include "windows/main/log_list_model.h"
#include "modal_box_catcher.h"
#include "program_driver.h"
#include "windows/program_start.h"
#include "review/journal.h"
#include "support/headless_surfaces.h"
#include "support/temp_folder.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QToolTip>

namespace form1 = windows::form1;
using window_testing::ModalBoxCatcher;
using window_testing::ProgramDriver;

namespace {

// The journal's rows that decide or tell of a Change: the shown rows, which
// tell which record an instance shows, left out.
std::vector<review::JournalRow> DecisionRows(const std::string& folder)
{
    std::vector<review::JournalRow> rows = review::ReadJournal(folder).rows;
    std::erase_if(rows, [](const review::JournalRow& row) { return row.event == review::kEventShown; });
    return rows;
}

const char* const kRecord1 = "QSO:  3510 CW 2007-08-05 0702 Q1AA 599 001 Q2BB 599 010 ###  NIL_";
const char* const kRecord2 = "QSO:  7010 CW 2007-08-05 0800 Q1AA 599 002 Q3CC 599 020 ###  NIL_";
const char* const kRecord3 = "QSO: 14010 CW 2007-08-05 0900 Q1AA 599 003 Q4DD 599 030 ###  NIL_";

// Rows 3 and 4 are the likely matches of the first record; row 4 is where
// it lands.
const std::vector<std::string> kQ2bb{
    "START-OF-LOG: 3.0",
    "CALLSIGN: Q2BB",
    "QSO:  3510 CW 2007-08-05 0650 Q2BB 599 009 Q1AA 599 005 ###  _OK_",
    "QSO:  3510 CW 2007-08-05 0655 Q2BB 599 010 Q1AB 599 004 ###  ????",
    "QSO:  3510 CW 2007-08-05 0705 Q2BB 599 011 Q1AE 599 001 ###  ????",
    "QSO:  7010 CW 2007-08-05 0706 Q2BB 599 012 Q1AA 599 001 ###  ????",
    "END-OF-LOG:",
};
// Row 2 (Q1A) is the second record's one likely match.
const std::vector<std::string> kQ3cc{
    "START-OF-LOG: 3.0",
    "CALLSIGN: Q3CC",
    "QSO:  7012 CW 2007-08-05 0759 Q3CC 599 019 Q1A  599 003 ###  ????",
    "QSO: 14010 CW 2007-08-05 0800 Q3CC 599 020 Q1AA 599 002 ###  ????",
    "END-OF-LOG:",
};
// Nothing like the third record: other calls, other bands, hours away.
const std::vector<std::string> kQ4dd{
    "START-OF-LOG: 3.0",
    "CALLSIGN: Q4DD",
    "QSO:  3510 CW 2007-08-05 1500 Q4DD 599 001 K7XY 599 321 ###  _OK_",
    "QSO:  3510 CW 2007-08-05 1510 Q4DD 599 002 W5ZZ 599 654 ###  _OK_",
    "END-OF-LOG:",
};

struct ReviewFolder {
    ReviewFolder()
    {
        folder.Write("q1aa.cbr", testing_support::CrLf({"START-OF-LOG: 3.0", "CALLSIGN: Q1AA", kRecord1, kRecord2,
                                                        kRecord3, "END-OF-LOG:"}));
        folder.Write("q2bb.cbr", testing_support::CrLf(kQ2bb));
        folder.Write("q3cc.cbr", testing_support::CrLf(kQ3cc));
        folder.Write("q4dd.cbr", testing_support::CrLf(kQ4dd));
        folder.Write("missed/q1ab.err", "Q2BB\r\nQ7GG\r\n");
        folder.Write("missed/q1ae.err", "Q2BB\r\n");
        view.ShowFolder(folder.path());
    }
    std::string Bytes(const char* name) const { return testing_support::ReadBytes(folder / name); }

    testing_support::TempFolder folder;
    testing_support::HeadlessView view;
};

std::string Marked(const std::string& line, const char* code)
{
    return line.substr(0, line.find("### ")) + "###  " + code;
}

QString Panel(ProgramDriver& program, int panel)
{
    return program.control<QLabel>(panel == 1 ? "StatusPanel1" : "StatusPanel2")->text();
}

QString PanelName(ProgramDriver& program, int panel)
{
    QLabel* label = program.control<QLabel>(panel == 1 ? "StatusPanel1" : "StatusPanel2");
    QAccessibleInterface* said = QAccessible::queryAccessibleInterface(label);
    return said ? said->text(QAccessible::Name) : QString();
}

} // namespace

class MainWindowStatusTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { windows::PrepareApplication(*qobject_cast<QApplication*>(QCoreApplication::instance())); }

    // The status bar through Start, Change, undo, a refused Change, a failed
    // one, Next NIL_ (the record left passed) and Ctrl+Down with no mark; the
    // journal's passed row after a Change taken back.
    void statusBarTellsEachStep()
    {
        ReviewFolder review;
        ProgramDriver program({.folderView = &review.view, .active = true});
        ModalBoxCatcher catcher;

        program.form().ClickStart();
        QCOMPARE(Panel(program, 1), QStringLiteral("q1aa.cbr line 3 \u00B7 record 1 of 3 in this log"));
        QCOMPARE(Panel(program, 2), QStringLiteral("q2bb.cbr open"));
        QCOMPARE(PanelName(program, 1), Panel(program, 1));

        // Change of row 3, Q1AB: Q2BB taken off its missed list, one call left.
        program.selectRow(3);
        program.key(Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(catcher.boxes.size(), 0);
        QCOMPARE(Panel(program, 2),
                 QStringLiteral("q2bb.cbr line 4 \u2192 CALL; Q2BB taken off missed/q1ab.err (1 call left)"));
        QVERIFY2(Panel(program, 1)
                     .startsWith(QStringLiteral("q1aa.cbr line 3 \u00B7 record 1 of 3 in this log \u00B7 "
                                                "changed to CALL by ")),
                 qPrintable(Panel(program, 1)));
        QCOMPARE(PanelName(program, 2), Panel(program, 2));

        // Ctrl+Z gives the line and the list back; the record is open again.
        program.key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(catcher.boxes.size(), 0);
        QCOMPARE(Panel(program, 2), QStringLiteral("q2bb.cbr line 4 back to ????; missed/q1ab.err restored"));
        QCOMPARE(Panel(program, 1), QStringLiteral("q1aa.cbr line 3 \u00B7 record 1 of 3 in this log"));
        QCOMPARE(review.Bytes("q2bb.cbr"), testing_support::CrLf(kQ2bb));

        // Row 4, Q1AE: its list loses its only call and goes.
        program.selectRow(4);
        program.click(form1::kChange);
        QCOMPARE(
            Panel(program, 2),
            QStringLiteral("q2bb.cbr line 5 \u2192 CALL; Q2BB taken off missed/q1ae.err (no call left: list erased)"));
        program.key(Qt::Key_Z, Qt::ControlModifier);

        // A line without a review marker: Change fails and says why.
        program.selectRow(0);
        program.click(form1::kChange);
        QCOMPARE(catcher.boxes.size(), 1);
        QVERIFY2(Panel(program, 2).startsWith(QStringLiteral("Change failed: ")), qPrintable(Panel(program, 2)));
        QCOMPARE(review.Bytes("q2bb.cbr"), testing_support::CrLf(kQ2bb));
        catcher.boxes.clear();
        program.form().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&program.form()));

        // Next NIL_: the record left with its Change taken back is journaled passed.
        program.click(form1::kNextNil);
        QCOMPARE(catcher.boxes.size(), 0);
        QCOMPARE(Panel(program, 1), QStringLiteral("q1aa.cbr line 4 \u00B7 record 2 of 3 in this log"));
        QCOMPARE(Panel(program, 2), QStringLiteral("q3cc.cbr open; q1aa.cbr line 3 passed"));
        const std::vector<review::JournalRow> rows = DecisionRows(review.folder.path());
        QVERIFY(!rows.empty());
        QCOMPARE(rows.back().event, std::string(review::kEventPassed));
        QCOMPARE(rows.back().line, size_t(3));

        // A record with no likely match: Ctrl+Down says so and moves nothing.
        program.click(form1::kNextNil);
        QCOMPARE(Panel(program, 1), QStringLiteral("q1aa.cbr line 5 \u00B7 record 3 of 3 in this log"));
        QCOMPARE(program.model()->BestLikelyMatch(), -1);
        const int landed = program.selectedIndex();
        program.key(Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(Panel(program, 2), QStringLiteral("q4dd.cbr open; no likely match in this log"));
        QCOMPARE(program.selectedIndex(), landed);
    }

    // A first log without a NIL record: Start leaves the window empty, as the
    // walk does, and the status bar says why and what to do.
    void startOnAFirstLogWithoutARecord()
    {
        testing_support::TempFolder folder;
        folder.Write("a1.cbr", testing_support::CrLf({"START-OF-LOG: 3.0", "CALLSIGN: A1",
                                                      "QSO:  3510 CW 2007-08-05 0702 A1 599 001 Q2BB 599 010 ###  _OK_",
                                                      "END-OF-LOG:"}));
        folder.Write("q1aa.cbr", testing_support::CrLf({"START-OF-LOG: 3.0", kRecord1, "END-OF-LOG:"}));
        folder.Write("q2bb.cbr", testing_support::CrLf(kQ2bb));
        testing_support::HeadlessView view;
        view.ShowFolder(folder.path());
        ProgramDriver program({.folderView = &view, .active = true});
        ModalBoxCatcher catcher;
        program.form().ClickStart();
        QCOMPARE(catcher.boxes.size(), 0);
        QCOMPARE(program.topLine(), QString());
        QCOMPARE(Panel(program, 1), QString());
        QCOMPARE(Panel(program, 2), QStringLiteral("a1.cbr read: no NIL_ record; Next NIL_ goes on"));
        program.click(form1::kNextNil);
        QCOMPARE(program.topLine(), QString::fromLatin1(kRecord1));
        QCOMPARE(Panel(program, 1), QStringLiteral("q1aa.cbr line 2 \u00B7 record 1 of 1 in this log"));
    }

    void codeBackToCallForEveryRecordShown_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("Next NIL_") << "next";
        QTest::newRow("Shift+F3") << "resume";
        QTest::newRow("Start") << "start";
    }
    // TIME chosen for one record is for that record only: the next record
    // shown, however it is reached, starts at CALL, and Change writes CALL.
    void codeBackToCallForEveryRecordShown()
    {
        QFETCH(QString, step);
        ReviewFolder review;
        ProgramDriver program({.folderView = &review.view, .active = true});
        ModalBoxCatcher catcher;
        auto* codes = program.control<QComboBox>(form1::kCodeChoice);
        program.form().ClickStart();
        program.key(Qt::Key_9, Qt::ControlModifier);
        QCOMPARE(codes->currentText(), QStringLiteral("TIME"));
        if (step == "next")
            program.key(Qt::Key_F3);
        else if (step == "resume")
            program.key(Qt::Key_F3, Qt::ShiftModifier);
        else
            program.form().ClickStart();
        QCOMPARE(catcher.boxes.size(), 0);
        QCOMPARE(codes->currentText(), QStringLiteral("CALL"));
        QCOMPARE(codes->currentIndex(), 2);
        if (step != "start") {
            QCOMPARE(program.topLine(), QString::fromLatin1(kRecord2));
            program.key(Qt::Key_Down, Qt::ControlModifier); // the one mark, row 2
            QCOMPARE(program.selectedIndex(), 2);
            program.key(Qt::Key_Return, Qt::ControlModifier);
            std::vector<std::string> expected = kQ3cc;
            expected[2] = Marked(kQ3cc[2], "CALL");
            QCOMPARE(review.Bytes("q3cc.cbr"), testing_support::CrLf(expected));
        }
    }

    void typedCodeIsTheCodeWritten_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("TIME") << "TIME"
                              << "TIME";
        QTest::newRow("lower case") << "dupe"
                                    << "DUPE";
        QTest::newRow("punctuation") << "_OK_"
                                     << "_OK_";
        QTest::newRow("no code") << "TIMX"
                                 << "";
        QTest::newRow("completed by the box") << "TIM"
                                              << "TIME";
        QTest::newRow("empty") << ""
                               << "";
    }
    // Typing into the code box selects the code typed; Change writes what the
    // box shows or, for a text that is no code, refuses and writes nothing.
    void typedCodeIsTheCodeWritten()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        ReviewFolder review;
        ProgramDriver program({.folderView = &review.view, .active = true});
        ModalBoxCatcher catcher;
        program.form().ClickStart();
        auto* codes = program.control<QComboBox>(form1::kCodeChoice);
        codes->lineEdit()->setFocus();
        codes->lineEdit()->selectAll();
        QTest::keyClick(codes->lineEdit(), Qt::Key_Backspace);
        QTest::keyClicks(codes->lineEdit(), typed);
        program.key(Qt::Key_Return, Qt::ControlModifier);
        std::vector<std::string> expected = kQ2bb;
        if (written.isEmpty()) {
            QCOMPARE(catcher.boxes.size(), 1);
            QCOMPARE(catcher.boxes[0].caption, QStringLiteral("Error"));
            QCOMPARE(catcher.boxes[0].text, QStringLiteral("Unknown review code %1.").arg(typed));
            QCOMPARE(program.control<QLabel>("StatusPanel2")->text(), catcher.boxes[0].text);
        } else {
            QCOMPARE(catcher.boxes.size(), 0);
            QCOMPARE(codes->currentText(), written);
            expected[4] = Marked(kQ2bb[4], qPrintable(written));
        }
        QCOMPARE(review.Bytes("q2bb.cbr"), testing_support::CrLf(expected));
        // Its one call taken off, the list goes; a refused Change leaves it.
        QCOMPARE(testing_support::PathExists(review.folder / "missed/q1ae.err"), written.isEmpty());
    }

    // With no code chosen at all (no entry selected, an empty box) Change
    // writes the marker alone, as always.
    void noCodeChosenWritesTheMarkerAlone()
    {
        ReviewFolder review;
        ProgramDriver program({.folderView = &review.view, .active = true});
        ModalBoxCatcher catcher;
        program.form().ClickStart();
        auto* codes = program.control<QComboBox>(form1::kCodeChoice);
        codes->setCurrentIndex(-1);
        QCOMPARE(codes->currentText(), QString());
        program.click(form1::kChange);
        QCOMPARE(catcher.boxes.size(), 0);
        std::vector<std::string> expected = kQ2bb;
        expected[4] = Marked(kQ2bb[4], "");
        QCOMPARE(review.Bytes("q2bb.cbr"), testing_support::CrLf(expected));
    }

    // The landing row stands in the middle of the list, the rows before and
    // after the record's time in view, at the top and bottom of a long log
    // as far as the log allows.
    void landingRowInTheMiddle_data()
    {
        QTest::addColumn<int>("minute");
        QTest::addColumn<int>("landing");
        QTest::newRow("middle of the log") << 130 << 133;
        QTest::newRow("near its start") << 2 << 5;
        QTest::newRow("near its end") << 196 << 199;
    }
    void landingRowInTheMiddle()
    {
        QFETCH(int, minute);
        QFETCH(int, landing);
        testing_support::TempFolder folder;
        const QString time = QStringLiteral("%1%2")
                                 .arg(minute / 60 + 10, 2, 10, QLatin1Char('0'))
                                 .arg(minute % 60, 2, 10, QLatin1Char('0'));
        const std::string record =
            "QSO:  3510 CW 2007-08-05 " + time.toStdString() + " Q1AA 599 001 Q2BB 599 010 ###  NIL_";
        folder.Write("q1aa.cbr", testing_support::CrLf({"START-OF-LOG: 3.0", record, "END-OF-LOG:"}));
        // One QSO a minute from 10:00: the line after the record's minute.
        std::vector<std::string> log{"START-OF-LOG: 3.0", "CALLSIGN: Q2BB"};
        for (int m = 0; m < 200; ++m)
            log.push_back(QStringLiteral("QSO:  3510 CW 2007-08-05 %1%2 Q2BB 599 %3 K%4ZZ 599 001 ###  _OK_")
                              .arg(m / 60 + 10, 2, 10, QLatin1Char('0'))
                              .arg(m % 60, 2, 10, QLatin1Char('0'))
                              .arg(m, 3, 10, QLatin1Char('0'))
                              .arg(m % 10)
                              .toStdString());
        log.push_back("END-OF-LOG:");
        folder.Write("q2bb.cbr", testing_support::CrLf(log));
        testing_support::HeadlessView view;
        view.ShowFolder(folder.path());
        ProgramDriver program({.folderView = &view, .active = true});
        ModalBoxCatcher catcher;
        program.form().ClickStart();
        QCOMPARE(catcher.boxes.size(), 0);
        QCOMPARE(program.selectedIndex(), landing);
        auto* list = qobject_cast<windows::FixedRowListView*>(program.logList());
        const int rows = list->RowsInView();
        const int top = list->TopRow();
        const int count = int(log.size());
        const int wantedTop = std::clamp(landing - (rows - 1) / 2, 0, std::max(0, count - rows));
        QVERIFY2(std::abs(top - wantedTop) <= 1,
                 qPrintable(QStringLiteral("top %1, rows %2, landing %3").arg(top).arg(rows).arg(landing)));
        QVERIFY(landing >= top && landing < top + rows);
    }

    void tooltipHiddenByEveryStepAndEscape_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Escape") << "escape";
        QTest::newRow("F3") << "next";
        QTest::newRow("Start") << "start";
    }
    // The reason Ctrl+I shows goes with Escape and with the walk's next step.
    void tooltipHiddenByEveryStepAndEscape()
    {
        QFETCH(QString, how);
        ReviewFolder review;
        ProgramDriver program({.folderView = &review.view, .active = true});
        ModalBoxCatcher catcher;
        program.form().ClickStart();
        program.key(Qt::Key_I, Qt::ControlModifier);
        QTRY_VERIFY(QToolTip::isVisible());
        if (how == "escape")
            program.key(Qt::Key_Escape);
        else if (how == "next")
            program.key(Qt::Key_F3);
        else
            program.form().ClickStart();
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    // Enter on a focused button presses it; Ctrl+Enter stays Change.
    void enterPressesTheFocusedButton()
    {
        ReviewFolder review;
        ProgramDriver program({.folderView = &review.view, .active = true});
        ModalBoxCatcher catcher;
        program.form().ClickStart();
        auto* next = program.control<QPushButton>(form1::kNextNil);
        next->setFocus();
        program.key(Qt::Key_Return);
        QCOMPARE(program.topLine(), QString::fromLatin1(kRecord2));
        auto* info = program.control<QPushButton>(form1::kInfo);
        info->setFocus();
        program.key(Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(catcher.boxes.size(), 1);
        QCOMPARE(catcher.boxes[0].caption, QStringLiteral("Information"));
    }
};

QTEST_MAIN(MainWindowStatusTest)
#include "main_window_status_test.moc"
