// The whole program through both windows: the main window's Select, the
// folder window's Select, and a review of a copy of the sample contest to
// "All files checked!", with every file of the folder compared afterwards.

#include "windows/main/Unit1.h"
#include "windows/main/form1_controls.h"
#include "windows/folder/Unit2.h"
#include "windows/folder/form2_controls.h"
#include "windows/folder/folder_file_list.h"
#include "windows/main/log_list_model.h"
#include "modal_box_catcher.h"
#include "program_driver.h"
#include "windows/program_start.h"
#include "platform/file_system.h"
#include "review/journal.h"
#include "review/log_line.h"
#include "review/review_report.h"
#include "support/review_plan.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <map>
#include <sstream>

using windows::TForm2;

using testing_support::TempFolder;
using window_testing::ModalBoxCatcher;
using window_testing::ProgramDriver;

namespace form1 = windows::form1;
namespace form2 = windows::form2;

namespace {

// The journal's rows that decide or tell of a Change: the shown rows, which
// tell which record an instance shows, left out.
std::vector<review::JournalRow> DecisionRows(const std::string& folder)
{
    std::vector<review::JournalRow> rows = review::ReadJournal(folder).rows;
    std::erase_if(rows, [](const review::JournalRow& row) { return row.event == review::kEventShown; });
    return rows;
}

namespace fs = std::filesystem;

void SavePicture(QWidget* window, const QString& name)
{
    const QString folder = qEnvironmentVariable("QUELLNOR_PICTURES");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    if (!window->grab().save(folder + "/" + name))
        qWarning("could not save %s", qPrintable(name));
}

// Every file under `folder`, by its path relative to it ("missed/q1aa.err"
// on every system), with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).generic_string()] = testing_support::ReadBytes(entry.path().string());
    return files;
}

// Lines of a text file by the program's rules (CR or CR LF ends a line, a
// lone LF belongs to the line); enough for the well-formed sample.
std::vector<std::string> Lines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\x1A')
            break;
        if (bytes[i] == '\r') {
            lines.push_back(line);
            line.clear();
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            continue;
        }
        line.push_back(bytes[i]);
    }
    if (!line.empty() || lines.empty())
        lines.push_back(line);
    return lines;
}

// One line of review.txt.
using Step = testing_support::ReviewStep;

// What a Change does to the files, worked out from the step alone: the
// selected line gets the marker and the code, the correspondent log is
// written back with CR LF, the missed list loses every entry equal to the
// correspondent and is written upper-cased, or deleted when empty.
void ApplyChange(std::map<std::string, std::string>& files, const Step& s)
{
    std::vector<std::string> log = Lines(files.at(s.correspondent));
    std::string& line = log.at(size_t(s.select - 1));
    const size_t marker = line.find("### ");
    QVERIFY2(marker != std::string::npos, line.c_str());
    line = line.substr(0, marker) + "###  " + s.code;
    files[s.correspondent] = testing_support::CrLf(log);

    std::string correspondent = s.correspondent.substr(0, s.correspondent.rfind('.'));
    QVERIFY2(files.count(s.missed), s.missed.c_str());
    std::vector<std::string> kept;
    for (const std::string& entry : Lines(files[s.missed]))
        if (review::UpperCase(entry) != review::UpperCase(correspondent))
            kept.push_back(review::UpperCase(entry));
    if (kept.empty())
        files.erase(s.missed);
    else
        files[s.missed] = testing_support::CrLf(kept);
    QCOMPARE(kept.empty() ? std::string("deleted") : std::string("kept"), s.after);
    QCOMPARE(review::UpperCase(s.removes), review::UpperCase(correspondent));
}

std::string ExamplesFolder()
{
    return QUELLNOR_EXAMPLES;
}

} // namespace

class ReviewEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qInfo("platform: %s", qPrintable(QGuiApplication::platformName())); }
    void selectWithEmptiedPathText();
    void wholeReviewOfTheExamples_data();
    void wholeReviewOfTheExamples();
    void reviewOverTwoSittingsWithAChangeKilled();
    void manyChangesCutShortInOneBox_data();
    void manyChangesCutShortInOneBox();
};

void ReviewEndToEndTest::selectWithEmptiedPathText()
{
    TempFolder temp;
    temp.Write("q1aa.cbr", testing_support::CrLf({"START-OF-LOG: 3.0", "END-OF-LOG:"}));
    ProgramDriver program({.currentFolder = temp.path()});
    TForm2* folder = program.windows.folder;

    // The path text is empty until the first showing, which fills it.
    QVERIFY(folder->PathText().IsEmpty());
    program.click(program.main<QPushButton>(form1::kSelect));
    QVERIFY(folder->isVisible());
    QCOMPARE(folder->PathText().Text(), temp.path());

    // Emptied by the operator: Select hides the window, then Start refuses.
    program.folder<QLineEdit>(form2::kPathText)->clear();
    {
        ModalBoxCatcher catcher;
        program.click(program.folder<QPushButton>(form2::kSelect));
        QVERIFY(folder->isHidden());
        QCOMPARE(catcher.boxes.size(), 1);
        QCOMPARE(catcher.boxes[0].caption, QString("Error"));
        QCOMPARE(catcher.boxes[0].text, QString("No source directory set!"));
        QCOMPARE(catcher.boxes[0].icon, QMessageBox::Critical);
    }
    QCOMPARE(program.topLine(), QString());

    // The window has to be opened again from the main window; it keeps the
    // emptied text, so Select refuses again.
    program.click(program.main<QPushButton>(form1::kSelect));
    QVERIFY(folder->isVisible());
    QVERIFY(folder->PathText().IsEmpty());
    {
        ModalBoxCatcher catcher;
        program.click(program.folder<QPushButton>(form2::kSelect));
        QCOMPARE(catcher.boxes.size(), 1);
        QCOMPARE(catcher.boxes[0].text, QString("No source directory set!"));
    }
}

// Once with the mouse, once from the keyboard alone: Tab and Space to the
// Select buttons, the arrow keys in the log list, Ctrl+1..9 for the code,
// Ctrl+Enter for Change, F3 for Next NIL_, Enter to close the last box.
void ReviewEndToEndTest::wholeReviewOfTheExamples_data()
{
    QTest::addColumn<bool>("keyboard");
    // Whether a record whose code is CALL gets it chosen, or relies on the
    // code going back to CALL with every record shown.
    QTest::addColumn<bool>("chooseCall");
    QTest::newRow("mouse") << false << true;
    QTest::newRow("keyboard") << true << true;
    QTest::newRow("keyboard, only codes other than CALL chosen") << true << false;
}

void ReviewEndToEndTest::wholeReviewOfTheExamples()
{
    QFETCH(bool, keyboard);
    QFETCH(bool, chooseCall);
    const std::string examples = ExamplesFolder();
    if (!fs::exists(examples + "/review.txt"))
        QFAIL("examples/review.txt is missing");

    TempFolder temp;
    const std::string folder = (fs::path(temp.path()) / "contest").string();
    fs::copy(examples, folder, fs::copy_options::recursive);
    std::map<std::string, std::string> expected = Snapshot(folder);
    const std::vector<Step> steps = testing_support::ReadReviewPlan(folder + "/review.txt");
    QVERIFY(!steps.empty());

    ProgramDriver program({.currentFolder = folder});
    if (keyboard)
        program.pressByKeys(program.windows.main.get(), program.main<QPushButton>(form1::kSelect));
    else
        program.click(program.main<QPushButton>(form1::kSelect));
    TForm2* folderWindow = program.windows.folder;
    QVERIFY(folderWindow->isVisible());
    QCOMPARE(QString::fromStdString(folderWindow->PathText().Text()), QString::fromStdString(folder));
    if (!keyboard)
        SavePicture(folderWindow, "folder_window_examples.png");

    ModalBoxCatcher catcher(keyboard ? ModalBoxCatcher::Answer::Enter : ModalBoxCatcher::Answer::ClickOk);
    if (keyboard)
        program.pressByKeys(folderWindow, program.folder<QPushButton>(form2::kSelect));
    else
        program.click(program.folder<QPushButton>(form2::kSelect));
    QVERIFY(folderWindow->isHidden());
    // The busted-call matches the log list did not mark as likely matches.
    QStringList unmarked;
    // Each record's place among the records of its log, as the status bar
    // tells it.
    std::map<std::string, int> recordsOfLog;
    for (const Step& s : steps)
        ++recordsOfLog[s.log];
    std::map<std::string, int> recordsSeen;

    for (const Step& s : steps) {
        const QByteArray where = QByteArray("step ") + QByteArray::number(s.number) + " in " + s.log.c_str();
        QVERIFY2(catcher.boxes.isEmpty(), qPrintable(where + ": " + (catcher.boxes.isEmpty() ? QString() : catcher.boxes[0].text)));
        QCOMPARE(program.topLine().toStdString(), review::UpperCase(s.record));
        QCOMPARE(program.windows.main->State().CorrLog, platform::JoinPath(folder, s.correspondent));
        const std::vector<std::string> correspondent = Lines(expected.at(s.correspondent));
        QCOMPARE(program.main<QListView>(form1::kLogList)->model()->rowCount(), int(correspondent.size()));
        QVERIFY2(program.selectedRow() == s.highlight - 1, where.constData());
        QCOMPARE(program.control<QLabel>("StatusPanel1")->text(),
                 QStringLiteral("%1 line %2 \u00B7 record %3 of %4 in this log")
                     .arg(QString::fromStdString(s.log))
                     .arg(s.line)
                     .arg(++recordsSeen[s.log])
                     .arg(recordsOfLog[s.log]));
        QVERIFY2(program.control<QLabel>("StatusPanel2")->text().startsWith(QString::fromStdString(s.correspondent)
                                                                             + QStringLiteral(" open")),
                 qPrintable(program.control<QLabel>("StatusPanel2")->text()));
        // Each record starts at CALL, whatever the record before was given.
        QCOMPARE(program.main<QComboBox>("ComboBox1")->currentText(), QStringLiteral("CALL"));

        if (s.select > 0) {
            // The busted-call matches (code CALL) must be marked; a match
            // with another fault, such as a time 13 minutes off (TIME), may
            // lie outside the rule and is only reported.
            if (!program.likelyMatch(s.select - 1) && s.code != "CALL")
                qInfo("step %d: the %s match is not a likely match by the rule", s.number, s.code.c_str());
            else if (!program.likelyMatch(s.select - 1))
                unmarked << QStringLiteral("step %1 (%2, line %3 of %4)")
                                .arg(s.number)
                                .arg(QString::fromStdString(s.code))
                                .arg(s.select)
                                .arg(QString::fromStdString(s.correspondent));
            auto* codes = program.main<QComboBox>(form1::kCodeChoice);
            const int code = codes->findText(QString::fromStdString(s.code));
            QVERIFY2(code >= 0 && code < 9, s.code.c_str());
            if (keyboard) {
                // The log list has the focus on arrival. The main window's
                // activation after the folder window's Select is an event of
                // the window system, which may come after the focus has moved
                // (Windows' comes some milliseconds later): the window's
                // shortcuts, Ctrl+Enter among them, work once it is active.
                QVERIFY(QTest::qWaitForWindowActive(program.windows.main.get()));
                QTRY_COMPARE(QApplication::focusWidget(), program.main<QListView>(form1::kLogList));
                while (program.selectedRow() < s.select - 1)
                    program.key(Qt::Key_Down);
                while (program.selectedRow() > s.select - 1)
                    program.key(Qt::Key_Up);
                QCOMPARE(program.selectedRow(), s.select - 1);
                if (chooseCall || s.code != "CALL")
                    program.key(Qt::Key(Qt::Key_1 + code), Qt::ControlModifier);
                QCOMPARE(codes->currentIndex(), code);
                program.key(Qt::Key_Return, Qt::ControlModifier);
            } else {
                program.selectRow(s.select - 1);
                QCOMPARE(program.selectedRow(), s.select - 1);
                codes->setCurrentIndex(code);
                program.click(program.main<QPushButton>(form1::kChange));
            }
            QVERIFY2(catcher.boxes.isEmpty(), qPrintable(where + ": " + (catcher.boxes.isEmpty() ? QString() : catcher.boxes[0].text)));
            ApplyChange(expected, s);
            if (QTest::currentTestFailed())
                return;
            // Written at once: the disk holds the changed log now.
            QCOMPARE(testing_support::ReadBytes(folder + "/" + s.correspondent), expected.at(s.correspondent));
        }
        if (s.number == 1 && !keyboard)
            SavePicture(program.windows.main.get(), "main_window_examples.png");
        if (keyboard)
            program.key(Qt::Key_F3);
        else
            program.click(program.main<QPushButton>(form1::kNextNil));
    }
    QVERIFY2(unmarked.isEmpty(), qPrintable(QStringLiteral("busted-call matches not marked as likely: ") + unmarked.join(", ")));

    // The walk ran out of logs.
    QCOMPARE(catcher.boxes.size(), 1);
    QCOMPARE(catcher.boxes[0].text, QString("All files checked!"));
    QCOMPARE(catcher.boxes[0].caption, QString("Informacja"));
    QCOMPARE(program.topLine(), QString());
    QCOMPARE(program.main<QListView>(form1::kLogList)->model()->rowCount(), 0);

    // The journal beside the logs: a begun and a done row per Change, a
    // passed row per record left without one.
    std::map<std::string, std::string> actual = Snapshot(folder);
    QVERIFY(actual.count("quellnor-journal.csv"));
    QCOMPARE(DecisionRows(folder).size(), size_t(2 * 10 + 2));
    actual.erase("quellnor-journal.csv");

    // Every log and missed list byte for byte, deleted lists gone, nothing else touched.
    std::vector<std::string> actualNames, expectedNames;
    for (const auto& [name, bytes] : actual)
        actualNames.push_back(name);
    for (const auto& [name, bytes] : expected)
        expectedNames.push_back(name);
    QCOMPARE(actualNames, expectedNames);
    for (const auto& [name, bytes] : expected)
        QVERIFY2(actual.at(name) == bytes, name.c_str());

    // An expected set shipped beside the sample, if any, agrees too.
    const std::string shipped = examples + "/expected";
    if (fs::is_directory(shipped)) {
        for (const auto& [name, bytes] : Snapshot(shipped))
            QVERIFY2(actual.count(name) && actual.at(name) == bytes, name.c_str());
    }

    // The reviewed folder kept where QUELLNOR_REVIEWED_FOLDER says, to be
    // compared with the same review by another build (the Windows one under
    // Wine, say: scripts/compare-windows-review).
    const QString kept = qEnvironmentVariable("QUELLNOR_REVIEWED_FOLDER");
    if (!kept.isEmpty() && !keyboard) {
        const fs::path to = kept.toStdString();
        fs::remove_all(to);
        fs::create_directories(to.parent_path());
        fs::copy(folder, to, fs::copy_options::recursive);
    }
}

// The first sitting of the review below, run in a process of its own: the
// records of steps 1 to 5 settled as review.txt says, then the Change of
// step 6, which dies once the log has been rewritten, before its missed list
// is corrected (the scratch list is cleared between the two).
int FirstSitting(const std::string& folder)
{
    const std::vector<Step> steps = testing_support::ReadReviewPlan(folder + "/review.txt");
    ProgramDriver program({.currentFolder = folder});
    ModalBoxCatcher catcher;
    program.click(program.main<QPushButton>(form1::kSelect));
    program.click(program.folder<QPushButton>(form2::kSelect));
    for (const Step& s : steps) {
        if (program.topLine().toStdString() != review::UpperCase(s.record) || !catcher.boxes.isEmpty())
            return 1;
        if (s.number == 6)
            QObject::connect(program.main<QListView>(form1::kScratchList)->model(),
                             &QAbstractItemModel::modelAboutToBeReset, [] { std::_Exit(9); });
        if (s.select > 0) {
            program.selectRow(s.select - 1);
            auto* codes = program.main<QComboBox>(form1::kCodeChoice);
            codes->setCurrentIndex(codes->findText(QString::fromStdString(s.code)));
            program.click(program.main<QPushButton>(form1::kChange));
        }
        program.click(program.main<QPushButton>(form1::kNextNil));
    }
    return 2; // never killed
}

// A review of the sample split over two program runs: the first is killed
// in the middle of a Change; the second finds that Change at Start and
// finishes it, goes with one Shift+F3 to the first open record, and settles
// the rest. Afterwards the files are those of the whole review, the journal
// tells each step, and the report counts them.
void ReviewEndToEndTest::reviewOverTwoSittingsWithAChangeKilled()
{
    TempFolder temp;
    const std::string folder = (fs::path(temp.path()) / "contest").string();
    fs::copy(ExamplesFolder(), folder, fs::copy_options::recursive);
    std::map<std::string, std::string> expected = Snapshot(folder);
    const std::vector<Step> steps = testing_support::ReadReviewPlan(folder + "/review.txt");
    QCOMPARE(steps.size(), size_t(12));

    QProcess first;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUELLNOR_FIRST_SITTING"), QString::fromStdString(folder));
    first.setProcessEnvironment(environment);
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(first.waitForFinished(60000));
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 9);

    // Cut short as the story goes: the log reads CALL, the missed list still
    // lists the correspondent.
    for (int i = 0; i < 4; ++i) {
        ApplyChange(expected, steps[size_t(i)]);
        if (QTest::currentTestFailed())
            return;
    }
    const Step& killed = steps[5];
    QCOMPARE(killed.correspondent, std::string("q8hh.cbr"));
    const std::string match = Lines(expected.at("q8hh.cbr")).at(size_t(killed.select - 1));
    QCOMPARE(Lines(testing_support::ReadBytes(folder + "/q8hh.cbr")).at(size_t(killed.select - 1)),
             match.substr(0, match.find("### ")) + "###  CALL");
    QVERIFY(review::UpperCase(testing_support::ReadBytes(folder + "/" + killed.missed)).find("Q8HH")
            != std::string::npos);

    ProgramDriver program({.currentFolder = folder});
    ModalBoxCatcher catcher(ModalBoxCatcher::Answer::ClickYes);
    program.click(program.main<QPushButton>(form1::kSelect));
    program.click(program.folder<QPushButton>(form2::kSelect));
    QCOMPARE(catcher.boxes.size(), 1);
    const window_testing::CaughtBox& question = catcher.boxes[0];
    QCOMPARE(question.caption, QString("Change cut short"));
    QCOMPARE(question.icon, QMessageBox::Question);
    QCOMPARE(question.buttons.size(), 2);
    QVERIFY(question.buttons.contains("Yes") && question.buttons.contains("No"));
    for (const QString& part : {QStringLiteral("Record: q4dd.cbr, line 121\n"),
                                QStringLiteral("Log q8hh.cbr, line 92: re-marked\n"),
                                QStringLiteral("Missed list missed/q4bd.err: still lists Q8HH\n")})
        QVERIFY2(question.text.contains(part), qPrintable(question.text));
    ApplyChange(expected, killed);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(testing_support::ReadBytes(folder + "/q8hh.cbr"), expected.at("q8hh.cbr"));
    QCOMPARE(testing_support::ReadBytes(folder + "/" + killed.missed), expected.at(killed.missed));

    // Start shows the first record, which the first sitting settled.
    QCOMPARE(program.topLine().toStdString(), review::UpperCase(steps[0].record));
    auto* topLine = program.main<QLineEdit>(form1::kTopLine);
    QVERIFY2(topLine->toolTip().startsWith("changed to CALL by "), qPrintable(topLine->toolTip()));
    QVERIFY2(topLine->toolTip().contains(" on 20") && topLine->toolTip().endsWith(" UTC"), qPrintable(topLine->toolTip()));
    QCOMPARE(topLine->accessibleDescription(), topLine->toolTip());
    QCOMPARE(topLine->palette().color(QPalette::Base), windows::LogListModel::SettledTint());
    const QModelIndex settled = program.main<QListView>(form1::kLogList)->model()->index(steps[0].select - 1, 0);
    QVERIFY2(settled.data(Qt::AccessibleDescriptionRole).toString().endsWith("settled"),
             qPrintable(settled.data(Qt::AccessibleDescriptionRole).toString()));
    QVERIFY(settled.data(Qt::FontRole).value<QFont>().italic());
    QCOMPARE(settled.data(Qt::BackgroundRole).value<QColor>(), windows::LogListModel::SettledTint());
    const QModelIndex other = settled.siblingAtRow(settled.row() + 1);
    QVERIFY(!other.data(Qt::AccessibleDescriptionRole).toString().contains("settled"));
    program.selectRow(steps[0].select);
    SavePicture(program.windows.main.get(), "main_window_settled_record.png");

    // One Shift+F3: past the records settled before (changed, passed, and
    // the one just finished) to the first open one.
    QTRY_COMPARE(QApplication::focusWidget(), program.main<QListView>(form1::kLogList));
    program.key(Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(program.topLine().toStdString(), review::UpperCase(steps[6].record));
    QCOMPARE(topLine->toolTip(), QString());
    QCOMPARE(topLine->palette().color(QPalette::Base), program.main<QListView>(form1::kLogList)->palette().color(QPalette::Base));
    QCOMPARE(catcher.boxes.size(), 1);

    for (size_t i = 6; i < steps.size(); ++i) {
        const Step& s = steps[i];
        QCOMPARE(program.topLine().toStdString(), review::UpperCase(s.record));
        if (s.select > 0) {
            program.selectRow(s.select - 1);
            auto* codes = program.main<QComboBox>(form1::kCodeChoice);
            codes->setCurrentIndex(codes->findText(QString::fromStdString(s.code)));
            program.click(program.main<QPushButton>(form1::kChange));
            ApplyChange(expected, s);
            if (QTest::currentTestFailed())
                return;
        }
        program.click(program.main<QPushButton>(form1::kNextNil));
    }
    QCOMPARE(catcher.boxes.size(), 2);
    QCOMPARE(catcher.boxes[1].text, QString("All files checked!"));

    // Both files of the cut Change consistent, and all the others as after
    // one whole review.
    std::map<std::string, std::string> actual = Snapshot(folder);
    QVERIFY(actual.count("quellnor-journal.csv"));
    actual.erase("quellnor-journal.csv");
    QCOMPARE(actual.size(), expected.size());
    for (const auto& [name, bytes] : expected)
        QVERIFY2(actual.count(name) && actual.at(name) == bytes, name.c_str());

    // The journal tells the whole story.
    const std::vector<review::JournalRow> rows = DecisionRows(folder);
    QStringList story;
    for (const review::JournalRow& row : rows)
        story << QString::fromStdString(row.event + " " + row.result + " " + row.log + ":" + std::to_string(row.line));
    const QStringList told = {
        "change begun q1aa.cbr:66",  "change done q1aa.cbr:66",  "change begun q1aa.cbr:127", "change done q1aa.cbr:127",
        "change begun q1aa.cbr:228", "change done q1aa.cbr:228", "change begun q2bb.cbr:38",  "change done q2bb.cbr:38",
        "passed  q3cc.log:103",      "change begun q4dd.cbr:121", "finished done q4dd.cbr:121",
        "change begun q4dd.cbr:319", "change done q4dd.cbr:319", "change begun q5ee_p.cbr:33", "change done q5ee_p.cbr:33",
        "passed  q6ff.log:100",      "change begun q6ff.log:119", "change done q6ff.log:119",
        "change begun Q7GG.LOG:110", "change done Q7GG.LOG:110", "change begun q8hh.cbr:160", "change done q8hh.cbr:160",
    };
    QCOMPARE(story, told);
    QCOMPARE(rows[10].change, rows[9].change);
    QCOMPARE(rows[10].missedOutcome, std::string("entry removed"));

    // The report counts them.
    const review::ReviewReport report = review::MakeReviewReport(folder);
    QCOMPARE(report.total.records, size_t(12));
    QCOMPARE(report.total.changed, size_t(10));
    QCOMPARE(report.total.passed, size_t(2));
    QCOMPARE(report.total.open, size_t(0));
    QCOMPARE(report.total.changedByCode, (std::map<std::string, size_t>{{"CALL", 9}, {"TIME", 1}}));
}

// Changes cut short in numbers: one question box says how many and offers
// Finish all, Leave all and One by one; Esc leaves them all.
void ReviewEndToEndTest::manyChangesCutShortInOneBox_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("finished");
    QTest::newRow("Finish all") << QStringLiteral("Finish all") << true;
    QTest::newRow("Esc") << QString() << false;
}

void ReviewEndToEndTest::manyChangesCutShortInOneBox()
{
    QFETCH(QString, button);
    QFETCH(bool, finished);
    constexpr size_t kCount = 3;
    TempFolder temp;
    const std::string record = "QSO:  3510 CW 2007-08-05 0702 Q1AA 599 001 Q2BB 599 010 ###  NIL_";
    temp.Write("q1aa.cbr", testing_support::CrLf({"START-OF-LOG: 3.0", record, "END-OF-LOG:"}));
    std::vector<std::string> lines{"START-OF-LOG: 3.0"};
    for (size_t i = 0; i < kCount; ++i)
        lines.push_back("QSO:  3510 CW 2007-08-05 070" + std::to_string(3 + i) + " Q2BB 599 010 Q1AB 599 001 ###  ????");
    lines.push_back("END-OF-LOG:");
    temp.Write("q2bb.cbr", testing_support::CrLf(lines));
    temp.Write("missed/q1ab.err", "Q2BB\r\n");
    for (size_t i = 0; i < kCount; ++i) {
        review::JournalRow begun;
        begun.time = "2024-08-03T15:08:00Z";
        begun.operatorName = "ada";
        begun.host = review::HostName();
        begun.event = "change";
        begun.change = "c-" + std::to_string(i);
        begun.log = "q1aa.cbr";
        begun.line = 2;
        begun.record = record;
        begun.correspondent = "q2bb.cbr";
        begun.changedLine = i + 2;
        begun.before = lines[i + 1];
        begun.after = lines[i + 1].substr(0, lines[i + 1].find("### ")) + "###  CALL";
        begun.code = "CALL";
        begun.missed = "missed/q1ab.err";
        begun.result = "begun";
        review::AppendJournalRow(temp.path(), begun);
    }
    const std::string logBefore = testing_support::ReadBytes(temp / "q2bb.cbr");

    ProgramDriver program({.currentFolder = temp.path()});
    ModalBoxCatcher catcher(ModalBoxCatcher::Answer::Escape);
    catcher.clickButton = button;
    catcher.onBox = [](QWidget* box) { SavePicture(box, "many_changes_cut_short.png"); };
    program.click(program.main<QPushButton>("Button4"));
    program.click(program.folder<QPushButton>("Button1"));
    QCOMPARE(catcher.boxes.size(), 1);
    const window_testing::CaughtBox& box = catcher.boxes[0];
    QCOMPARE(box.caption, QString("Change cut short"));
    QCOMPARE(box.icon, QMessageBox::Question);
    QCOMPARE(box.modality, Qt::ApplicationModal);
    QVERIFY2(box.text.startsWith("3 Changes were cut short and are still open in the journal quellnor-journal.csv."),
             qPrintable(box.text));
    QCOMPARE(box.buttons.size(), 3);
    for (const char* name : {"Finish all", "Leave all", "One by one"})
        QVERIFY2(box.buttons.contains(name), qPrintable(box.buttons.join(", ")));

    std::vector<std::string> after = lines;
    if (finished)
        for (size_t i = 1; i <= kCount; ++i)
            after[i] = lines[i].substr(0, lines[i].find("### ")) + "###  CALL";
    QCOMPARE(testing_support::ReadBytes(temp / "q2bb.cbr"), finished ? testing_support::CrLf(after) : logBefore);
    QCOMPARE(testing_support::PathExists(temp / "missed/q1ab.err"), !finished);
    const std::vector<review::JournalRow> rows = DecisionRows(temp.path());
    QCOMPARE(rows.size(), 2 * kCount);
    for (size_t i = kCount; i < rows.size(); ++i)
        QCOMPARE(rows[i].result, std::string(finished ? "done" : "left as it was"));
    QCOMPARE(program.topLine().toStdString(), record);
}

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    application.setAttribute(Qt::AA_Use96Dpi, true);
    const QByteArray firstSitting = qgetenv("QUELLNOR_FIRST_SITTING");
    if (!firstSitting.isEmpty())
        return FirstSitting(firstSitting.toStdString());
    ReviewEndToEndTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "review_end_to_end_test.moc"
