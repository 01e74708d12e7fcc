// The records window driven through its real widgets over a real folder:
// F2 opens it, its table sorts and filters, a chosen record is shown in the
// main window as the walk shows it, and the table follows the journal as
// this and another process write it.

#include "windows/main/form1_controls.h"
#include "windows/main/log_list_model.h"
#include "windows/main/Unit1.h"
#include "windows/records/records_window.h"
#include "modal_box_catcher.h"
#include "program_driver.h"
#include "review/journal.h"
#include "review/log_line.h"
#if !defined(_WIN32)
#include "support/child_process.h"
#endif
#include "support/headless_surfaces.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolTip>

#include <cstdio>
#include <functional>
#if defined(_WIN32)
#include <thread>
#endif

namespace form1 = windows::form1;
using window_testing::ModalBoxCatcher;
using window_testing::ProgramDriver;
using windows::RecordsModel;
using windows::RecordsWindow;

namespace {

// The journal's rows that decide or tell of a Change: the shown rows, which
// tell which record an instance shows, left out.
std::vector<review::JournalRow> DecisionRows(const std::string& folder)
{
    std::vector<review::JournalRow> rows = review::ReadJournal(folder).rows;
    std::erase_if(rows, [](const review::JournalRow& row) { return row.event == review::kEventShown; });
    return rows;
}

// Runs `body` as another writer of the folder and gives its exit code: a
// forked process on POSIX; on Windows, which has no fork, a thread of its
// own, whose writes reach the journal through handles of its own as
// another process's do.
int AsAnotherWriter(const std::function<int()>& body)
{
#if defined(_WIN32)
    int code = 99;
    std::thread writer([&] {
        try {
            code = body();
        } catch (...) {
        }
    });
    writer.join();
    return code;
#else
    return testing_support::RunInChild(body);
#endif
}

std::string Qso(const char* time, const char* own, const char* worked, const char* code, const char* freq = " 3510",
                const char* mode = "CW")
{
    return std::string("QSO: ") + freq + " " + mode + " 2007-08-05 " + time + " " + own + " 599 001 " + worked +
           " 599 010 ###  " + code;
}

// Q1AA's log holds three records (lines 3, 5, 6), Q5EE's one (line 3).
struct RecordsFolder {
    RecordsFolder()
    {
        records = {Qso("0702", "Q1AA", "Q2BB", "NIL_"), Qso("0800", "Q1AA", "Q3CC", "NIL_", "14010"),
                   Qso("0900", "Q1AA", "Q4DD", "NIL_", " 7010", "PH"), Qso("0700", "Q5EE", "Q2BB", "NIL_")};
        folder.Write("q1aa.cbr", testing_support::CrLf({"START-OF-LOG: 3.0", "CALLSIGN: Q1AA", records[0],
                                                        Qso("0703", "Q1AA", "Q6FF", "_OK_"), records[1], records[2],
                                                        "END-OF-LOG:"}));
        folder.Write("q5ee.cbr",
                     testing_support::CrLf({"START-OF-LOG: 3.0", "CALLSIGN: Q5EE", records[3], "END-OF-LOG:"}));
        for (const char* call : {"q2bb", "q3cc", "q4dd"})
            folder.Write(std::string(call) + ".cbr",
                         testing_support::CrLf({"START-OF-LOG: 3.0", Qso("0650", "QXXX", "Q1AA", "_OK_"),
                                                Qso("0705", "QXXX", "Q1AB", "????"),
                                                Qso("0905", "QXXX", "Q1AA", "????"), "END-OF-LOG:"}));
        folder.Write("notes.txt", "QSO: NIL_ not a log\r\n");
        folder.Write("missed/q1ab.err", "Q2BB\r\nQ7GG\r\n"); // what a Change of the busted Q1AB edits
        view.ShowFolder(folder.path());
    }
    review::JournalRow Passed(size_t record, size_t line, const char* log = "q1aa.cbr") const
    {
        review::JournalRow row;
        row.time = "2024-08-05T19:02:14Z";
        row.operatorName = "bob";
        row.host = "desk2";
        row.event = review::kEventPassed;
        row.log = log;
        row.line = line;
        row.record = records[record];
        return row;
    }
    testing_support::TempFolder folder;
    testing_support::HeadlessView view;
    std::vector<std::string> records;
};

QStringList Column(QTableView* table, int column)
{
    QStringList texts;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        texts << table->model()->index(row, column).data().toString();
    return texts;
}

void ClickHeader(QTableView* table, int column)
{
    QHeaderView* header = table->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

void Picture(QWidget* window, const QString& name)
{
    const QString pictures = qEnvironmentVariable("QUELLNOR_PICTURES", QDir::currentPath());
    QVERIFY(QDir().mkpath(pictures));
    QVERIFY(window->grab().save(pictures + QLatin1Char('/') + name, "PNG"));
}

enum Columns { kLog, kLine, kTime, kOwn, kWorked, kBand, kMode, kState, kMatch };

// The other instance on the same folder: the program's windows in a process
// of their own, which start the review, change the first record's match
// and end. Its status: 0 when the Change was made.
int SecondInstance(const std::string& folder)
{
    windows::PrepareApplication(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    testing_support::HeadlessView view;
    view.ShowFolder(folder);
    ProgramDriver program({.folderView = &view});
    ModalBoxCatcher catcher;
    program.form().ClickStart();
    if (program.topLine().isEmpty() || program.selectedIndex() != 2)
        return 3;
    program.click(form1::kChange); // Change, CALL
    return catcher.boxes.isEmpty() ? 0 : 4;
}

} // namespace

class RecordsWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { windows::PrepareApplication(*qobject_cast<QApplication*>(QCoreApplication::instance())); }

    void f2OpensTheTableOfEveryRecordWithTheCount()
    {
        RecordsFolder folder;
        review::AppendJournalRow(folder.folder.path(), folder.Passed(3, 3, "q5ee.cbr"));
        ProgramDriver program({.folderView = &folder.view, .active = true});
        const QString keys = program.main<QWidget>(form1::kProgress)->toolTip();
        for (const char* key : {"F2", "Ctrl+F", "Ctrl+R"})
            QVERIFY2(keys.contains(QLatin1String(key)), key);
        program.key(Qt::Key_F2);
        RecordsWindow* records = program.form().Records();
        QVERIFY(records);
        QVERIFY(QTest::qWaitForWindowExposed(records));
        QTableView* table = records->Table();
        QCOMPARE(table->model()->rowCount(), 4);
        QCOMPARE(Column(table, kLog), QStringList({"q1aa.cbr", "q1aa.cbr", "q1aa.cbr", "q5ee.cbr"}));
        QCOMPARE(Column(table, kLine), QStringList({"3", "5", "6", "3"}));
        QCOMPARE(Column(table, kTime).first(), QStringLiteral("2007-08-05 0702"));
        QCOMPARE(Column(table, kOwn), QStringList({"Q1AA", "Q1AA", "Q1AA", "Q5EE"}));
        QCOMPARE(Column(table, kWorked), QStringList({"Q2BB", "Q3CC", "Q4DD", "Q2BB"}));
        QCOMPARE(Column(table, kBand), QStringList({"80m", "20m", "40m", "80m"}));
        QCOMPARE(Column(table, kMode), QStringList({"CW", "CW", "PH", "CW"}));
        QCOMPARE(Column(table, kState), QStringList({"open", "open", "open", "passed by bob on 2024-08-05 19:02 UTC"}));
        QCOMPARE(records->CountLine()->text(), QStringLiteral("3 of 4 open"));
        QCOMPARE(table->model()->headerData(kWorked, Qt::Horizontal).toString(), QStringLiteral("Worked call"));
        Picture(records, QStringLiteral("records_window.png"));
    }

    // Ctrl+Shift+Enter asks for a note and then does the Change; Ctrl+N keeps
    // the record shown as a NIL with its note (Escape in the box journals
    // nothing); both notes are in the journal and in the records window.
    void notesOnAChangeAndOnAKeptNil()
    {
        RecordsFolder folder;
        ProgramDriver program({.folderView = &folder.view, .active = true});
        program.form().ClickStart();
        QCOMPARE(program.selectedIndex(), 2);
        const auto noted = [&](Qt::Key key, Qt::KeyboardModifiers modifiers, const char* note,
                               ModalBoxCatcher::Answer answer = ModalBoxCatcher::Answer::Enter) {
            ModalBoxCatcher catcher(answer);
            catcher.onBox = [note](QWidget* box) {
                if (auto* edit = box->findChild<QLineEdit*>())
                    QTest::keyClicks(edit, QString::fromUtf8(note));
                Picture(box, QStringLiteral("note_box.png"));
            };
            program.key(key, modifiers);
            // The main window active again once the box has gone, as a
            // window manager makes it.
            QWidget* main = program.main<QLineEdit>(form1::kTopLine)->window();
            main->activateWindow();
            if (!QTest::qWaitForWindowActive(main))
                qWarning("the main window did not become active again");
            return catcher.boxes;
        };
        const QList<window_testing::CaughtBox> change =
            noted(Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier, "Q1AB, busted");
        QCOMPARE(change.size(), 1);
        QCOMPARE(change[0].caption, QStringLiteral("Change with a note"));
        std::vector<review::JournalRow> rows = DecisionRows(folder.folder.path());
        QCOMPARE(rows.size(), size_t(2));
        for (const review::JournalRow& row : rows) {
            QCOMPARE(row.event, std::string(review::kEventChange));
            QCOMPARE(row.note, std::string("Q1AB, busted"));
        }
        QCOMPARE(rows[1].result, std::string(review::kResultDone));

        program.key(Qt::Key_F3);
        QCOMPARE(program.topLine(), QString::fromStdString(folder.records[1]));
        const QList<window_testing::CaughtBox> left = noted(Qt::Key_N, Qt::ControlModifier, "heard on 20m");
        QCOMPARE(left.size(), 1);
        QCOMPARE(left[0].caption, QStringLiteral("Left NIL"));
        // Cancelled: nothing more.
        QCOMPARE(noted(Qt::Key_N, Qt::ControlModifier, "no", ModalBoxCatcher::Answer::Escape).size(), 1);
        rows = DecisionRows(folder.folder.path());
        QCOMPARE(rows.size(), size_t(3)); // the changed record is not journaled as passed
        QCOMPARE(rows[2].event, std::string(review::kEventLeftNil));
        QCOMPARE(rows[2].line, size_t(5));
        QCOMPARE(rows[2].note, std::string("heard on 20m"));
        const QString by = QString::fromStdString(review::OperatorName());
        QVERIFY(program.main<QLineEdit>(form1::kTopLine)
                    ->toolTip()
                    .startsWith(QStringLiteral("left NIL by ") + by + " on "));

        program.key(Qt::Key_F2);
        RecordsWindow* records = program.form().Records();
        QVERIFY(records);
        const QStringList states = Column(records->Table(), kState);
        QVERIFY2(states[0].startsWith(QStringLiteral("changed to CALL by ") + by) &&
                     states[0].endsWith(QStringLiteral("; note: Q1AB, busted")),
                 qPrintable(states[0]));
        QVERIFY2(states[1].startsWith(QStringLiteral("left NIL by ") + by) &&
                     states[1].endsWith(QStringLiteral("; note: heard on 20m")),
                 qPrintable(states[1]));
        QCOMPARE(records->CountLine()->text(), QStringLiteral("2 of 4 open"));
    }

    void countLineTexts_data()
    {
        QTest::addColumn<qulonglong>("open");
        QTest::addColumn<qulonglong>("total");
        QTest::addColumn<qulonglong>("shown");
        QTest::addColumn<QString>("text");
        QTest::newRow("all shown") << 1204ull << 46467ull << 46467ull << QStringLiteral("1,204 of 46,467 open");
        QTest::newRow("filtered") << 1204ull << 46467ull << 12ull << QStringLiteral("1,204 of 46,467 open, 12 shown");
        QTest::newRow("millions") << 0ull << 1234567ull << 0ull << QStringLiteral("0 of 1,234,567 open, 0 shown");
        QTest::newRow("none") << 0ull << 0ull << 0ull << QStringLiteral("0 of 0 open");
    }
    void countLineTexts()
    {
        QFETCH(qulonglong, open);
        QFETCH(qulonglong, total);
        QFETCH(qulonglong, shown);
        QFETCH(QString, text);
        QCOMPARE(RecordsWindow::CountText(open, total, shown), text);
    }

    void headerClicksSortAndTheFilterNarrows()
    {
        RecordsFolder folder;
        review::AppendJournalRow(folder.folder.path(), folder.Passed(1, 5));
        ProgramDriver program({.folderView = &folder.view, .active = true});
        program.key(Qt::Key_F2);
        RecordsWindow* records = program.form().Records();
        QTableView* table = records->Table();
        QVERIFY(QTest::qWaitForWindowExposed(records));

        ClickHeader(table, kTime);
        QCOMPARE(Column(table, kTime),
                 QStringList({"2007-08-05 0700", "2007-08-05 0702", "2007-08-05 0800", "2007-08-05 0900"}));
        ClickHeader(table, kTime);
        QCOMPARE(Column(table, kTime),
                 QStringList({"2007-08-05 0900", "2007-08-05 0800", "2007-08-05 0702", "2007-08-05 0700"}));
        ClickHeader(table, kWorked); // ties keep the walk's order
        QCOMPARE(Column(table, kWorked), QStringList({"Q2BB", "Q2BB", "Q3CC", "Q4DD"}));
        QCOMPARE(Column(table, kLog).mid(0, 2), QStringList({"q1aa.cbr", "q5ee.cbr"}));

        QLineEdit* filter = records->FilterBox();
        const struct {
            const char* typed;
            QStringList worked;
        } cases[] = {
            {"q2", {"Q2BB", "Q2BB"}}, // a call's part, any case
            {"q5ee.c", {"Q2BB"}},     // a log's name
            {"passed", {"Q3CC"}},     // a state
            {"open", {"Q2BB", "Q2BB", "Q4DD"}},
            {"Q9", {}},
        };
        for (const auto& c : cases) {
            filter->clear();
            QTest::keyClicks(filter, QString::fromLatin1(c.typed));
            QCOMPARE(Column(table, kWorked), c.worked);
        }
        QCOMPARE(records->CountLine()->text(), QStringLiteral("3 of 4 open, 0 shown"));
        filter->clear();
        QCOMPARE(table->model()->rowCount(), 4);
        QCOMPARE(records->CountLine()->text(), QStringLiteral("3 of 4 open"));
    }

    // Enter on a row shows it as the walk would; Next NIL_ goes on from
    // there; the table follows each decision.
    void enterShowsTheRecordAndNextNilGoesOn()
    {
        RecordsFolder folder;
        ProgramDriver program({.folderView = &folder.view, .active = true});
        program.key(Qt::Key_F2);
        RecordsWindow* records = program.form().Records();
        QTableView* table = records->Table();
        QVERIFY(QTest::qWaitForWindowExposed(records));
        QVERIFY(QTest::qWaitForWindowActive(records));
        table->setFocus();
        table->selectRow(1);
        QTest::keyClick(table, Qt::Key_Return);
        QCOMPARE(program.topLine(), QString::fromStdString(folder.records[1]));
        // The first QSO of the day after 0800: the walk's positioning.
        QCOMPARE(program.selectedIndex(), 3);
        QCOMPARE(program.form().State().CorrLog, folder.folder / "q3cc.cbr");
        // The main window takes the keys, its log list the focus.
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), static_cast<QWidget*>(&program.form()), 1000);
        QVERIFY(program.logList()->hasFocus());

        program.click(form1::kNextNil);
        QCOMPARE(program.topLine(), QString::fromStdString(folder.records[2]));
        // The table selects the record the walk went on to.
        QTRY_COMPARE(table->currentIndex().row(), 2);
        // Next NIL_ journaled the record it left as passed: the table says so.
        QTRY_VERIFY_WITH_TIMEOUT(Column(table, kState)[1].startsWith(QStringLiteral("passed by ")), 1000);
        QCOMPARE(records->CountLine()->text(), QStringLiteral("3 of 4 open"));

        // A double click on the first row goes back to it.
        const QRect first = table->visualRect(table->model()->index(0, kWorked));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
        QCOMPARE(program.topLine(), QString::fromStdString(folder.records[2])); // a click only selects
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
        QCOMPARE(program.topLine(), QString::fromStdString(folder.records[0]));
        program.click(form1::kNextNil);
        QCOMPARE(program.topLine(), QString::fromStdString(folder.records[1]));

        // A log added to the folder since the table was read moves the
        // others in the file list: the chosen record is still its own.
        folder.folder.Write("a0aa.cbr", "START-OF-LOG: 3.0\r\n");
        folder.view.ShowFolder(folder.folder.path());
        table->setFocus();
        table->selectRow(3);
        QTest::keyClick(table, Qt::Key_Return);
        QCOMPARE(program.topLine(), QString::fromStdString(folder.records[3]));
    }

    // A jump is a walk step: the code chosen for the record before goes back
    // to CALL, the status bar names the record jumped to, a tooltip shown
    // before is hidden, and Next NIL_ goes on from there.
    void aJumpIsAWalkStep()
    {
        RecordsFolder folder;
        ProgramDriver program({.folderView = &folder.view, .active = true});
        ModalBoxCatcher catcher;
        program.form().ClickStart();
        QCOMPARE(program.topLine(), QString::fromStdString(folder.records[0]));
        auto* codes = program.main<QComboBox>(form1::kCodeChoice);
        program.key(Qt::Key_9, Qt::ControlModifier);
        QCOMPARE(codes->currentText(), QStringLiteral("TIME"));
        program.key(Qt::Key_F2);
        RecordsWindow* records = program.form().Records();
        QVERIFY(QTest::qWaitForWindowExposed(records));
        QVERIFY(QTest::qWaitForWindowActive(records));
        QTableView* table = records->Table();
        table->selectRow(2);
        // The reason of the selected mark, shown over the main window's list.
        program.form().activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&program.form()));
        program.logList()->setFocus();
        QVERIFY(program.model()->IsLikelyMatch(program.selectedIndex()));
        program.key(Qt::Key_I, Qt::ControlModifier);
        QTRY_VERIFY(QToolTip::isVisible());
        // The row chosen as Enter or a double click chooses it, without a key
        // or a click that would hide the tooltip by itself.
        emit table->activated(table->currentIndex());
        QCOMPARE(program.topLine(), QString::fromStdString(folder.records[2]));
        QCOMPARE(codes->currentText(), QStringLiteral("CALL"));
        QCOMPARE(codes->currentIndex(), review::kDefaultCodeIndex);
        QCOMPARE(program.control<QLabel>("StatusPanel1")->text(),
                 QStringLiteral("q1aa.cbr line 6 \u00B7 record 3 of 3 in this log"));
        QCOMPARE(program.control<QLabel>("StatusPanel2")->text(), QStringLiteral("q4dd.cbr open"));
        QTRY_VERIFY(!QToolTip::isVisible());
        QVERIFY(catcher.boxes.isEmpty());
        // The jump journals nothing: the record left is still open.
        QCOMPARE(DecisionRows(folder.folder.path()).size(), size_t(0));

        program.click(form1::kNextNil);
        QCOMPARE(program.topLine(), QString::fromStdString(folder.records[3]));
        QCOMPARE(program.control<QLabel>("StatusPanel1")->text(),
                 QStringLiteral("q5ee.cbr line 3 \u00B7 record 1 of 1 in this log"));
        QCOMPARE(program.control<QLabel>("StatusPanel2")->text(),
                 QStringLiteral("q2bb.cbr open; q1aa.cbr line 6 passed"));
    }

    // The likely-match column: the best mark's call and score as the main
    // window marks the record's correspondent log, empty for a record with
    // no mark, made for the rows in view after the window opened; sorting
    // by it makes the rest first; a correspondent log changed on disk gives
    // its records' matches anew.
    void likelyMatchColumnShowsTheBestMarkAndSorts()
    {
        // Q1AA's records: 0702 to Q2BB, whose log holds Q1AB at 0704 with
        // the exchange Q1AA sent; 0800 on 20m to Q3CC, whose log holds
        // nothing on 20m; 0900 to Q2BB, nothing near it.
        testing_support::TempFolder folder;
        const std::vector<std::string> lines = {Qso("0702", "Q1AA", "Q2BB", "NIL_"),
                                                Qso("0800", "Q1AA", "Q3CC", "NIL_", "14010"),
                                                Qso("0900", "Q1AA", "Q2BB", "NIL_")};
        folder.Write("q1aa.cbr", testing_support::CrLf({"START-OF-LOG: 3.0", "CALLSIGN: Q1AA", lines[0], lines[1],
                                                        lines[2], "END-OF-LOG:"}));
        const auto corrLog = [&](const char* call) {
            folder.Write("q2bb.cbr", testing_support::CrLf({"START-OF-LOG: 3.0", "CALLSIGN: Q2BB",
                                                            "QSO:  3510 CW 2007-08-05 0704 Q2BB 599 010 " +
                                                                std::string(call) + " 599 001 ###  ????",
                                                            "END-OF-LOG:"}));
        };
        corrLog("Q1AB");
        folder.Write("q3cc.cbr",
                     testing_support::CrLf({"START-OF-LOG: 3.0", Qso("0801", "Q3CC", "Q1AB", "????"), "END-OF-LOG:"}));
        testing_support::HeadlessView view;
        view.ShowFolder(folder.path());
        ProgramDriver program({.folderView = &view, .active = true});
        program.key(Qt::Key_F2);
        RecordsWindow* records = program.form().Records();
        QTableView* table = records->Table();
        QVERIFY(QTest::qWaitForWindowExposed(records));
        QCOMPARE(table->model()->headerData(kMatch, Qt::Horizontal).toString(), QStringLiteral("Likely match"));
        const QString bestText = QStringLiteral("Q1AB 5.4"); // one edit 4.5, the exchange 1, 2 min -0.1
        QTRY_COMPARE_WITH_TIMEOUT(Column(table, kMatch), QStringList({bestText, "", ""}), 5000);
        Picture(records, QStringLiteral("records_window_likely_match.png"));

        // The main window, shown the record, marks the same row the best.
        QVERIFY(QTest::qWaitForWindowActive(records));
        table->setFocus();
        table->selectRow(0);
        QTest::keyClick(table, Qt::Key_Return);
        QCOMPARE(program.topLine(), QString::fromStdString(lines[0]));
        const int best = program.model()->BestLikelyMatch();
        QCOMPARE(best, 2);
        QVERIFY(program.model()->LikelyMatchReason(best).contains(QStringLiteral("call Q1AB")));

        ClickHeader(table, kMatch);
        QTRY_COMPARE(Column(table, kMatch), QStringList({"", "", bestText}));
        QCOMPARE(Column(table, kLine), QStringList({"4", "5", "3"})); // ties keep the walk's order
        ClickHeader(table, kMatch);
        QTRY_COMPARE(Column(table, kMatch), QStringList({bestText, "", ""}));
        QCOMPARE(records->CountLine()->text(), QStringLiteral("3 of 3 open"));

        // q2bb.cbr changed on disk: its records' matches are made anew.
        corrLog("Q1AA");
        records->FollowJournal();
        QTRY_VERIFY_WITH_TIMEOUT(Column(table, kMatch)[0].startsWith(QStringLiteral("Q1AA ")), 5000);
    }

    // Sorting by the likely-match column over a folder of many records
    // makes their matches a chunk at a time, the window painting between.
    void sortingByLikelyMatchMakesTheRestInTurns()
    {
        testing_support::TempFolder folder;
        std::vector<std::string> lines = {"START-OF-LOG: 3.0", "CALLSIGN: Q1AA"};
        std::vector<std::string> busted = {"START-OF-LOG: 3.0"};
        for (int i = 0; i < 300; ++i) {
            char time[8];
            std::snprintf(time, sizeof time, "%02d%02d", 8 + i / 60, i % 60);
            lines.push_back(Qso(time, "Q1AA", "Q2BB", "NIL_"));
            // A row every 25 minutes, each a call of its own one letter from
            // Q1AA (Q1AB, Q1AC, ...): a record within ten minutes of one has
            // it for its best match, the others none.
            if (i % 25 == 0)
                busted.push_back(std::string("QSO:  3510 CW 2007-08-05 ") + time + " Q2BB 599 010 Q1A" +
                                 char('B' + i / 25) + " 599 001 ###  ????");
        }
        lines.push_back("END-OF-LOG:");
        busted.push_back("END-OF-LOG:");
        folder.Write("q1aa.cbr", testing_support::CrLf(lines));
        folder.Write("q2bb.cbr", testing_support::CrLf(busted));
        testing_support::HeadlessView view;
        view.ShowFolder(folder.path());
        ProgramDriver program({.folderView = &view, .active = true});
        program.key(Qt::Key_F2);
        RecordsWindow* records = program.form().Records();
        QTableView* table = records->Table();
        QVERIFY(QTest::qWaitForWindowExposed(records));
        int turns = 0;
        QObject counter;
        QObject::connect(records->Model(), &RecordsModel::SortPassProgress, &counter, [&] { ++turns; });
        ClickHeader(table, kMatch);
        QTRY_VERIFY_WITH_TIMEOUT(!records->Model()->MakingForSort(), 60000);
        QCOMPARE(records->Model()->Matches().KnownCount(), size_t(300));
        QVERIFY(turns >= 1);
        const QStringList matches = Column(table, kMatch);
        // The rows without a clear best first ("close": the calls near the
        // record's are many), then the best ones by their score, lowest first.
        const QRegularExpression bestText(QStringLiteral("^Q1A[B-M] (\\d+\\.\\d)$"));
        const qsizetype firstBest = matches.indexOf(bestText);
        QVERIFY2(firstBest > 0 && matches[0] == QStringLiteral("close"), qPrintable(matches.join(" / ")));
        double score = 0;
        for (qsizetype row = firstBest; row < matches.size(); ++row) {
            const QRegularExpressionMatch best = bestText.match(matches[row]);
            QVERIFY2(best.hasMatch(), qPrintable(matches[row]));
            QVERIFY2(best.captured(1).toDouble() >= score, qPrintable(matches[row]));
            score = best.captured(1).toDouble();
        }
        for (qsizetype row = 0; row < firstBest; ++row)
            QCOMPARE(matches[row], QStringLiteral("close"));
        QCOMPARE(records->CountLine()->text(), QStringLiteral("300 of 300 open"));
    }

    // Another process's decision reaches the table through the journal.
    void anotherWritersDecisionAppears()
    {
        RecordsFolder folder;
        ProgramDriver program({.folderView = &folder.view, .active = true});
        program.key(Qt::Key_F2);
        RecordsWindow* records = program.form().Records();
        QTableView* table = records->Table();
        QCOMPARE(records->CountLine()->text(), QStringLiteral("4 of 4 open"));
        // The journal is made by the other process: the folder is watched.
        const review::JournalRow row = folder.Passed(2, 6);
        QCOMPARE(AsAnotherWriter([&] {
                     review::AppendJournalRow(folder.folder.path(), row);
                     return 0;
                 }),
                 0);
        QTRY_COMPARE_WITH_TIMEOUT(Column(table, kState)[2], QStringLiteral("passed by bob on 2024-08-05 19:02 UTC"),
                                  1000);
        QCOMPARE(records->CountLine()->text(), QStringLiteral("3 of 4 open"));
        // And once more into the journal now watched.
        QCOMPARE(AsAnotherWriter([&] {
                     review::AppendJournalRow(folder.folder.path(), folder.Passed(0, 3));
                     return 0;
                 }),
                 0);
        QTRY_COMPARE_WITH_TIMEOUT(records->CountLine()->text(), QStringLiteral("2 of 4 open"), 1000);
        QVERIFY(Column(table, kState)[0].startsWith(QStringLiteral("passed by bob")));
    }

    // Two instances of the program on one folder: this one's records window
    // shows the other's Change, made in its own process.
    void anotherInstancesChangeAppears()
    {
        RecordsFolder folder;
        ProgramDriver program({.folderView = &folder.view, .active = true});
        program.key(Qt::Key_F2);
        RecordsWindow* records = program.form().Records();
        QTableView* table = records->Table();
        QVERIFY(QTest::qWaitForWindowExposed(records));
        QCOMPARE(Column(table, kState)[0], QStringLiteral("open"));

        QProcess other;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QUELLNOR_SECOND_INSTANCE"), QString::fromStdString(folder.folder.path()));
        other.setProcessEnvironment(environment);
        other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        other.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(other.waitForFinished(60000));
        QCOMPARE(other.exitStatus(), QProcess::NormalExit);
        QCOMPARE(other.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(Column(table, kState)[0].startsWith(QStringLiteral("changed to CALL by ")), 1000);
        QCOMPARE(records->CountLine()->text(), QStringLiteral("3 of 4 open"));
        Picture(records, QStringLiteral("records_window_other_instance.png"));
    }

    void f2WithoutAFolderSaysSo()
    {
        testing_support::HeadlessView empty;
        ProgramDriver program({.folderView = &empty, .active = true});
        ModalBoxCatcher catcher;
        program.key(Qt::Key_F2);
        QCOMPARE(catcher.boxes.size(), 1);
        QCOMPARE(catcher.boxes[0].text, QStringLiteral("No source directory set!"));
        QVERIFY(!program.form().Records());
    }
};

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const QByteArray other = qgetenv("QUELLNOR_SECOND_INSTANCE");
    if (!other.isEmpty())
        return SecondInstance(other.toStdString());
    RecordsWindowTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "records_window_test.moc"
