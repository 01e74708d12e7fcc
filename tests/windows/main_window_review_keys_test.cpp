// The main window's help in a review, driven through its real widgets on the
// offscreen platform over a real folder: likely matches marked in the log
// list, the keys of the review, and taking back Change.

#include "windows/main/Unit1.h"
#include "windows/main/form1_controls.h"
#include "windows/main/log_list_model.h"
#include "windows/records/records_window.h"
#include "modal_box_catcher.h"
#include "program_driver.h"
#include "windows/program_start.h"
#include "review/change_undo.h"
#include "support/headless_surfaces.h"
#include "support/temp_folder.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <QKeyEvent>
#include <QLabel>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <thread>

#include <filesystem>
#include <map>

using windows::TForm1;

using window_testing::ModalBoxCatcher;
using window_testing::ProgramDriver;

namespace form1 = windows::form1;

namespace {

const char* const kRecord1 = "QSO:  3510 CW 2007-08-05 0702 Q1AA 599 001 Q2BB 599 010 ###  NIL_";
const char* const kRecord2 = "QSO:  7010 CW 2007-08-05 0800 Q1AA 599 002 Q3CC 599 020 ###  NIL_";

// The correspondent log of the first record. Row 3 (busted call Q1AB) is its
// likely match; row 4 carries the record's sent exchange 001 under a call
// unlike the record's, which marks nothing; row 4, the first QSO after
// 0702, is selected on arrival.
const std::vector<std::string> kQ2bb{
    "START-OF-LOG: 3.0",
    "CALLSIGN: Q2BB",
    "QSO:  3510 CW 2007-08-05 0650 Q2BB 599 009 Q1AA 599 005 ###  _OK_",  // 12 minutes early
    "QSO:  3510 CW 2007-08-05 0655 Q2BB 599 010 Q1AB 599 004 ###  ????",  // busted call
    "QSO:  3510 CW 2007-08-05 0705 Q2BB 599 011 K9ZZ 599 001 ###  ????",  // the exchange sent
    "QSO:  7010 CW 2007-08-05 0706 Q2BB 599 012 Q1AA 599 001 ###  ????",  // another band
    "QSO:  3510 PH 2007-08-05 0707 Q2BB 59  013 Q1AA 59  001 ###  ????",  // another mode
    "QSO:  3510 CW 2007-08-05 0720 Q2BB 599 014 Q4DD 599 007 ###  _OK_",
    "END-OF-LOG:",
};
const std::vector<bool> kQ2bbLikely{false, false, false, true, false, false, false, false, false};
constexpr int kQ2bbSelected = 4;

// The correspondent log of the second record: row 2 (Q1A, a letter left
// out) and row 4 (the record's own call and exchange 30 minutes later, the
// clocks unknown) are its likely matches.
const std::vector<std::string> kQ3cc{
    "START-OF-LOG: 3.0",
    "CALLSIGN: Q3CC",
    "QSO:  7012 CW 2007-08-05 0759 Q3CC 599 019 Q1A  599 003 ###  ????",
    "QSO: 14010 CW 2007-08-05 0800 Q3CC 599 020 Q1AA 599 002 ###  ????",
    "QSO:  7012 CW 2007-08-05 0830 Q3CC 599 021 Q1AA 599 002 ###  ????",
    "END-OF-LOG:",
};
const std::vector<bool> kQ3ccLikely{false, false, true, false, true, false};

// Missed lists as the cross-check left them, in lower case, so that a list
// written back by undo is told from one Change would write (upper case).
const char* const kQ1abMissed = "q2bb\r\nq7gg\r\n"; // kept by a Change of row 3
const char* const kK9zzMissed = "q2bb\r\n";         // deleted by a Change of row 4

struct ReviewFolder {
    ReviewFolder()
    {
        folder.Write("q1aa.cbr", testing_support::CrLf({"START-OF-LOG: 3.0", "CALLSIGN: Q1AA", kRecord1, kRecord2,
                                                        "END-OF-LOG:"}));
        folder.Write("q2bb.cbr", testing_support::CrLf(kQ2bb));
        folder.Write("q3cc.cbr", testing_support::CrLf(kQ3cc));
        folder.Write("missed/q1ab.err", kQ1abMissed);
        folder.Write("missed/k9zz.err", kK9zzMissed);
        view.ShowFolder(folder.path());
    }
    std::string Bytes(const char* name) const { return testing_support::ReadBytes(folder / name); }
    bool Exists(const char* name) const { return testing_support::PathExists(folder / name); }

    testing_support::TempFolder folder;
    testing_support::HeadlessView view;
};

// Five logs whose pairs met on four bands, every QSO "_OK_" on both sides,
// but Q1AA and Q2BB, who met only in the record (q1aa.cbr's only one): the
// clock of Q2BB's log, 21 minutes fast, is known from the folder alone.
// Q2BB logged the record as Q1AB, by its clock.
struct ClockFolder {
    ClockFolder()
    {
        const char* calls[] = {"Q1AA", "Q2BB", "Q3CC", "Q4DD", "Q5EE"};
        const int clocks[] = {0, 21, 0, 0, 0};
        const char* freqs[] = {" 3510", " 7010", "14010", "21010"};
        std::vector<std::map<int, std::string>> lines(5);
        const auto qso = [](const char* freq, int minute, const char* own, const char* worked, const char* code) {
            char text[96];
            std::snprintf(text, sizeof text, "QSO: %s CW 2007-08-05 %02d%02d %s 599 001 %-4s 599 001 ###  %s", freq,
                          minute / 60, minute % 60, own, worked, code);
            return std::string(text);
        };
        int minute = 8 * 60;
        for (int a = 0; a < 5; ++a)
            for (int b = a + 1; b < 5; ++b)
                for (const char* freq : freqs) {
                    minute += 3;
                    if (a == 0 && b == 1)
                        continue;
                    lines[size_t(a)][minute + clocks[a]] = qso(freq, minute + clocks[a], calls[a], calls[b], "_OK_");
                    lines[size_t(b)][minute + clocks[b]] = qso(freq, minute + clocks[b], calls[b], calls[a], "_OK_");
                }
        lines[0][7 * 60 + 2] = kRecord1;
        lines[1][7 * 60 + 23] = qso(" 3510", 7 * 60 + 23, "Q2BB", "Q1AB", "????");
        for (int log = 0; log < 5; ++log) {
            std::vector<std::string> text{"START-OF-LOG: 3.0", std::string("CALLSIGN: ") + calls[log]};
            for (const auto& [at, line] : lines[size_t(log)])
                text.push_back(line);
            text.push_back("END-OF-LOG:");
            folder.Write(QString::fromLatin1(calls[log]).toLower().toStdString() + ".cbr", testing_support::CrLf(text));
        }
        view.ShowFolder(folder.path());
    }
    testing_support::TempFolder folder;
    testing_support::HeadlessView view;
};

// The main window's Start learning the folder's clocks on their thread,
// held there before it learns until Open(), or the end of the test (no
// thread is left waiting when a check fails first).
class HeldLearning {
public:
    explicit HeldLearning(TForm1& form)
    {
        form.SetClocksBeforeWalk(0);
        form.SetClocksLearningGate([opened = opened_] { opened.wait(); });
    }
    ~HeldLearning() { Open(); }
    void Open()
    {
        if (!open_.exchange(true))
            gate_.set_value();
    }

private:
    std::promise<void> gate_;
    std::shared_future<void> opened_ = gate_.get_future().share();
    std::atomic<bool> open_{false};
};

// Calls `painted` each time `widget` is drawn.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget* widget, std::function<void()> painted) : widget_(widget), painted_(std::move(painted))
    {
        widget_->installEventFilter(this);
    }
    ~PaintWatch() override { widget_->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == widget_ && event->type() == QEvent::Paint)
            painted_();
        return false;
    }

private:
    QWidget* widget_;
    std::function<void()> painted_;
};

// The line `line` re-marked with `code`.
std::string Marked(const std::string& line, const char* code)
{
    return line.substr(0, line.find("### ")) + "###  " + code;
}

} // namespace

class MainWindowReviewKeysTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        windows::PrepareApplication(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    }

    // What the model gives the view and the screen reader for marked and
    // unmarked rows, through the record step and the next one.
    void likelyMatchesMarkedAndClearedWithTheNextRecord()
    {
        ReviewFolder review;
        ProgramDriver program({.folderView = &review.view, .active = true});
        ModalBoxCatcher catcher;
        program.form().ClickStart();
        QCOMPARE(catcher.boxes.size(), 0);
        QCOMPARE(program.topLine(), QString::fromLatin1(kRecord1));
        QCOMPARE(program.marks(), kQ2bbLikely);
        QCOMPARE(program.selectedIndex(), kQ2bbSelected);

        QAbstractItemModel* model = program.logList()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            const QByteArray where = "row " + QByteArray::number(row);
            const QVariant font = index.data(Qt::FontRole);
            const QVariant background = index.data(Qt::BackgroundRole);
            const QVariant description = index.data(Qt::AccessibleDescriptionRole);
            if (kQ2bbLikely[size_t(row)]) {
                QVERIFY2(font.canConvert<QFont>() && font.value<QFont>().bold(), where);
                // Only the weight is given: face and size stay the list's.
                QVERIFY2(font.value<QFont>().resolveMask() == QFont::WeightResolved, where);
                QVERIFY2(background.canConvert<QColor>(), where);
                const QColor tint = background.value<QColor>();
                const QColor base = program.logList()->palette().color(QPalette::Base);
                QVERIFY2(qGray(tint.rgb()) < qGray(base.rgb()), where);  // a shade, also in grey-scale
                // The reason in words follows, also as the row's tooltip.
                const QString reason = index.data(Qt::ToolTipRole).toString();
                QVERIFY2(reason.startsWith(QStringLiteral("call ")), qPrintable(reason));
                QVERIFY2(description.toString() == QStringLiteral("likely match: ") + reason ||
                             description.toString() == QStringLiteral("likely match, the best: ") + reason,
                         qPrintable(description.toString()));
            } else {
                QVERIFY2(!font.isValid(), where);
                QVERIFY2(!background.isValid(), where);
                QVERIFY2(description.toString().isEmpty(), where);
            }
            QCOMPARE(index.data().toString(), QString::fromLatin1(kQ2bb[size_t(row)].c_str()));
        }

        // The screen reader hears it from the list's cells.
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(program.logList());
        QVERIFY(list);
        QAccessibleTableInterface* table = list->tableInterface();
        QVERIFY(table);
        QCOMPARE(table->cellAt(3, 0)->text(QAccessible::Description),
                 model->index(3, 0).data(Qt::AccessibleDescriptionRole).toString());
        QVERIFY(table->cellAt(3, 0)->text(QAccessible::Description).startsWith(QStringLiteral("likely match")));
        QCOMPARE(table->cellAt(2, 0)->text(QAccessible::Description), QString());

        // Next NIL_: the next record's list has its own marks, none left over.
        program.key(Qt::Key_F3);
        QCOMPARE(catcher.boxes.size(), 0);
        QCOMPARE(program.topLine(), QString::fromLatin1(kRecord2));
        QCOMPARE(program.marks(), kQ3ccLikely);
        QVERIFY(!model->index(3, 0).data(Qt::FontRole).isValid());

        // The walk runs out: the list is emptied, and so are the marks.
        program.key(Qt::Key_F3);
        QCOMPARE(catcher.boxes.size(), 1);
        QCOMPARE(catcher.boxes[0].text, QStringLiteral("All files checked!"));
        QCOMPARE(model->rowCount(), 0);
        QCOMPARE(program.marks(), std::vector<bool>{});

        // Start again: the first record's marks are back.
        program.form().ClickStart();
        QCOMPARE(program.marks(), kQ2bbLikely);
    }

    // A correspondent log that cannot be found leaves the list of the
    // earlier record: its marks are taken away, since they belong to
    // another record than the one in the top line.
    void marksDroppedWhenTheListStillShowsAnEarlierRecord()
    {
        ReviewFolder review;
        review.folder.Write("q1aa.cbr", testing_support::CrLf({"START-OF-LOG: 3.0", kRecord1,
                                                               "QSO:  3510 CW 2007-08-05 0730 Q1AA 599 002 Q9XX 599 020 ###  NIL_",
                                                               "END-OF-LOG:"}));
        ProgramDriver program({.folderView = &review.view, .active = true});
        ModalBoxCatcher catcher;
        program.form().ClickStart();
        QCOMPARE(program.marks(), kQ2bbLikely);
        program.key(Qt::Key_F3);
        QCOMPARE(catcher.boxes.size(), 1);
        QCOMPARE(catcher.boxes[0].text, QStringLiteral("File not found."));
        QVERIFY(program.topLine().contains(QStringLiteral("Q9XX")));
        QCOMPARE(program.model()->rowCount(), int(kQ2bb.size()));
        QCOMPARE(program.marks(), std::vector<bool>(kQ2bb.size(), false));
    }

    // A walk that runs long gives the event loop turns: the window is drawn
    // meanwhile, Escape stops the walk at the log it reached, and the next
    // F3 goes on from there. The clock runs a second per look, so every log
    // boundary is a turn.
    void escapeStopsALongWalkWhereItIs()
    {
        ReviewFolder review;
        review.folder.Write("q1aa.cbr", testing_support::CrLf({"START-OF-LOG: 3.0", kRecord1, "END-OF-LOG:"}));
        for (const char* name : {"q1ab.cbr", "q1ac.cbr", "q1ad.cbr"})
            review.folder.Write(name, testing_support::CrLf({"START-OF-LOG: 3.0", "END-OF-LOG:"}));
        review.folder.Write("q1ae.cbr", testing_support::CrLf({"START-OF-LOG: 3.0", kRecord2, "END-OF-LOG:"}));
        review.view.ShowFolder(review.folder.path());
        ProgramDriver program({.folderView = &review.view, .active = true});
        ModalBoxCatcher catcher;
        program.form().ClickStart();
        QCOMPARE(program.topLine(), QString::fromLatin1(kRecord1));
        auto* bar = program.control<QProgressBar>(form1::kProgress);

        int looks = 0;
        // The looks at the clock when the bar was drawn, with its value.
        std::vector<std::pair<int, int>> barDrawn;
        PaintWatch watch(bar, [&] { barDrawn.emplace_back(looks, bar->value()); });
        const auto start = std::chrono::steady_clock::now();
        program.form().SetWalkClock([&] {
            // Escape typed while the walk is at q1ab.cbr, before its first turn.
            if (++looks == 2)
                QCoreApplication::postEvent(QApplication::focusWidget(),
                                            new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            return start + std::chrono::seconds(looks);
        });
        program.key(Qt::Key_F3);
        QCOMPARE(catcher.boxes.size(), 0);
        QCOMPARE(program.topLine(), QString::fromLatin1(kRecord1));
        QCOMPARE(bar->value(), 1); // at q1ab.cbr
        QCOMPARE(program.model()->rowCount(), int(kQ2bb.size()));
        // Drawn in one of the walk's turns (the clock looked at), at the log
        // it had reached.
        QString drawn;
        for (const auto& [look, value] : barDrawn)
            drawn += QStringLiteral(" %1:%2").arg(look).arg(value);
        QVERIFY2(std::find_if(barDrawn.begin(), barDrawn.end(),
                              [](const std::pair<int, int>& d) { return d.first >= 1 && d.second == 1; })
                     != barDrawn.end(),
                 qPrintable(QStringLiteral("drawn at (look:value)") + drawn));

        program.form().SetWalkClock([] { return std::chrono::steady_clock::now(); });
        program.key(Qt::Key_F3);
        QCOMPARE(catcher.boxes.size(), 0);
        QCOMPARE(program.topLine(), QString::fromLatin1(kRecord2));
        QCOMPARE(bar->value(), 4);
        QCOMPARE(program.marks(), kQ3ccLikely);
    }

    // Once a record is shown the list has the focus: the arrow keys move
    // the selection at once, and Change takes the row they land on.
    void logListHasTheFocusAfterARecordIsShown()
    {
        ReviewFolder review;
        ProgramDriver program({.folderView = &review.view, .active = true});
        program.control<QPushButton>(form1::kInfo)->setFocus();
        ModalBoxCatcher catcher;
        program.form().ClickStart();
        QCOMPARE(QApplication::focusWidget(), program.logList());
        program.key(Qt::Key_Up);
        QCOMPARE(program.selectedIndex(), kQ2bbSelected - 1);
        program.key(Qt::Key_Down);
        program.key(Qt::Key_Down);
        QCOMPARE(program.selectedIndex(), kQ2bbSelected + 1);

        program.control<QLineEdit>(form1::kTopLine)->setFocus();
        program.key(Qt::Key_F3);
        QCOMPARE(program.topLine(), QString::fromLatin1(kRecord2));
        QCOMPARE(QApplication::focusWidget(), program.logList());
        QCOMPARE(catcher.boxes.size(), 0);
    }

    // Each key of the review, pressed in the list (where the focus goes) and
    // in the two text fields of the window, which must not keep them.
    void keys_data()
    {
        QTest::addColumn<QString>("focus");
        for (const char* focus : {form1::kLogList, form1::kTopLine, form1::kCodeChoice, form1::kNextNil})
            QTest::newRow(focus) << QString::fromLatin1(focus);
    }

    void keys()
    {
        QFETCH(QString, focus);
        ReviewFolder review;
        ProgramDriver program({.folderView = &review.view, .active = true});
        ModalBoxCatcher catcher;
        program.form().ClickStart();
        const auto focusOn = [&] {
            QWidget* widget = program.control<QWidget>(qPrintable(focus));
            widget->setFocus();
            QCOMPARE(QApplication::focusWidget(), widget);
        };
        auto* codes = program.control<QComboBox>(form1::kCodeChoice);

        // Ctrl+1 .. Ctrl+9: the codes in their table order.
        const QStringList table{"????", "_OK_", "CALL", "DUPE", "ERR_", "NIL_", "PLOG", "RPRT", "TIME"};
        for (int n = 9; n >= 1; --n) {
            focusOn();
            program.key(Qt::Key(Qt::Key_0 + n), Qt::ControlModifier);
            QCOMPARE(codes->currentIndex(), n - 1);
            QCOMPARE(codes->currentText(), table[n - 1]);
        }
        QCOMPARE(program.selectedIndex(), kQ2bbSelected);  // the keys choose, nothing else

        // Ctrl+Return: Change, with the chosen code (Ctrl+4: DUPE).
        focusOn();
        program.key(Qt::Key_4, Qt::ControlModifier);
        program.key(Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(catcher.boxes.size(), 0);
        std::vector<std::string> expected = kQ2bb;
        expected[kQ2bbSelected] = Marked(kQ2bb[kQ2bbSelected], "DUPE");
        QCOMPARE(review.Bytes("q2bb.cbr"), testing_support::CrLf(expected));
        QVERIFY(!review.Exists("missed/k9zz.err"));

        // Ctrl+Z takes it back.
        focusOn();
        program.key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(catcher.boxes.size(), 0);
        QCOMPARE(review.Bytes("q2bb.cbr"), testing_support::CrLf(kQ2bb));
        QCOMPARE(review.Bytes("missed/k9zz.err"), std::string(kK9zzMissed));

        // Ctrl+Enter on the keypad: Change again, the default code.
        focusOn();
        program.key(Qt::Key_3, Qt::ControlModifier);
        program.key(Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
        QCOMPARE(catcher.boxes.size(), 0);
        expected[kQ2bbSelected] = Marked(kQ2bb[kQ2bbSelected], "CALL");
        QCOMPARE(review.Bytes("q2bb.cbr"), testing_support::CrLf(expected));

        // F3: Next NIL_.
        focusOn();
        program.key(Qt::Key_F3);
        QCOMPARE(catcher.boxes.size(), 0);
        QCOMPARE(program.topLine(), QString::fromLatin1(kRecord2));
        QCOMPARE(program.model()->rowCount(), int(kQ3cc.size()));
    }

    void buttonsTellTheirKeysWithTheirCaptionsUnchanged()
    {
        ReviewFolder review;
        ProgramDriver program({.folderView = &review.view, .active = true});
        auto* next = program.control<QPushButton>(form1::kNextNil);
        auto* change = program.control<QPushButton>(form1::kChange);
        QCOMPARE(next->text(), QStringLiteral("Next NIL_"));
        QCOMPARE(change->text(), QStringLiteral("Change"));
        QCOMPARE(next->toolTip(), QStringLiteral("Next NIL_ (F3); Shift+F3 passes over the records the journal has settled"));
        QVERIFY2(change->toolTip().contains(QStringLiteral("Ctrl+Enter")), qPrintable(change->toolTip()));
        QVERIFY2(change->toolTip().contains(QStringLiteral("Ctrl+Z")), qPrintable(change->toolTip()));
        QVERIFY(program.control<QComboBox>(form1::kCodeChoice)->toolTip().contains(QStringLiteral("Ctrl+1")));
    }

    // Undo of one Change and of two, newest first, the missed list that a
    // Change deleted written again; every file byte for byte, the list
    // showing the old line, selected, and its marks kept.
    void undoAfterOneAndAfterTwoChanges()
    {
        ReviewFolder review;
        ProgramDriver program({.folderView = &review.view, .active = true});
        ModalBoxCatcher catcher;
        program.form().ClickStart();
        const std::string log = review.Bytes("q2bb.cbr");
        QCOMPARE(log, testing_support::CrLf(kQ2bb));

        // Ctrl+Z with nothing to take back does nothing.
        program.key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(catcher.boxes.size(), 0);
        QCOMPARE(review.Bytes("q2bb.cbr"), log);

        // Change 1: row 3 (Q1AB) as CALL; q1ab.err keeps Q7GG.
        program.key(Qt::Key_Up);
        QCOMPARE(program.selectedIndex(), 3);
        program.key(Qt::Key_Return, Qt::ControlModifier);
        std::vector<std::string> afterOne = kQ2bb;
        afterOne[3] = Marked(kQ2bb[3], "CALL");
        QCOMPARE(review.Bytes("q2bb.cbr"), testing_support::CrLf(afterOne));
        QCOMPARE(review.Bytes("missed/q1ab.err"), std::string("Q7GG\r\n"));
        QCOMPARE(program.marks(), kQ2bbLikely);  // the re-marked row stays marked

        // Change 2: row 4 (K9ZZ) as TIME; k9zz.err is deleted.
        program.key(Qt::Key_Down);
        program.key(Qt::Key_9, Qt::ControlModifier);
        program.key(Qt::Key_Return, Qt::ControlModifier);
        std::vector<std::string> afterTwo = afterOne;
        afterTwo[4] = Marked(kQ2bb[4], "TIME");
        QCOMPARE(catcher.boxes.size(), 0);
        QCOMPARE(review.Bytes("q2bb.cbr"), testing_support::CrLf(afterTwo));
        QVERIFY(!review.Exists("missed/k9zz.err"));

        // The operator looks elsewhere, then takes back the newest Change.
        program.key(Qt::Key_Down);
        program.key(Qt::Key_Down);
        program.key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(catcher.boxes.size(), 0);
        QCOMPARE(review.Bytes("q2bb.cbr"), testing_support::CrLf(afterOne));
        QCOMPARE(review.Bytes("missed/k9zz.err"), std::string(kK9zzMissed));
        QCOMPARE(review.Bytes("missed/q1ab.err"), std::string("Q7GG\r\n"));
        QCOMPARE(program.selectedIndex(), 4);
        QCOMPARE(program.model()->index(4, 0).data().toString(), QString::fromLatin1(kQ2bb[4].c_str()));
        QCOMPARE(program.marks(), kQ2bbLikely);

        // And the older one.
        program.key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(catcher.boxes.size(), 0);
        QCOMPARE(review.Bytes("q2bb.cbr"), log);
        QCOMPARE(review.Bytes("missed/q1ab.err"), std::string(kQ1abMissed));
        QCOMPARE(review.Bytes("missed/k9zz.err"), std::string(kK9zzMissed));
        QCOMPARE(program.selectedIndex(), 3);
        QCOMPARE(program.model()->index(3, 0).data().toString(), QString::fromLatin1(kQ2bb[3].c_str()));
        QCOMPARE(program.marks(), kQ2bbLikely);

        // Nothing more to take back.
        program.key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(catcher.boxes.size(), 0);
        QCOMPARE(review.Bytes("q2bb.cbr"), log);
        QCOMPARE(program.model()->Lines().ToStrings(), kQ2bb);
    }

    // The history ends with the record: after Next NIL_ or Start, Ctrl+Z
    // takes nothing back, even with the same correspondent log shown again.
    void undoForgottenByNextNilAndStart_data()
    {
        QTest::addColumn<bool>("byStart");
        QTest::newRow("Next NIL_") << false;
        QTest::newRow("Start") << true;
    }

    void undoForgottenByNextNilAndStart()
    {
        QFETCH(bool, byStart);
        ReviewFolder review;
        review.folder.Write("q1aa.cbr", testing_support::CrLf({"START-OF-LOG: 3.0", kRecord1,
                                                               "QSO:  3510 CW 2007-08-05 0710 Q1AA 599 002 Q2BB 599 012 ###  NIL_",
                                                               "END-OF-LOG:"}));
        ProgramDriver program({.folderView = &review.view, .active = true});
        ModalBoxCatcher catcher;
        program.form().ClickStart();
        program.key(Qt::Key_Return, Qt::ControlModifier);
        std::vector<std::string> changed = kQ2bb;
        changed[kQ2bbSelected] = Marked(kQ2bb[kQ2bbSelected], "CALL");
        QCOMPARE(review.Bytes("q2bb.cbr"), testing_support::CrLf(changed));
        if (byStart)
            program.form().ClickStart();
        else
            program.key(Qt::Key_F3);
        QCOMPARE(program.form().State().ShownLog, review.folder / "q2bb.cbr");
        program.key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(catcher.boxes.size(), 0);
        QCOMPARE(review.Bytes("q2bb.cbr"), testing_support::CrLf(changed));
        QVERIFY(!review.Exists("missed/k9zz.err"));
    }

    // Another program has written the log or the missed list since the
    // Change: undo refuses in the error dialog and changes nothing.
    void undoRefusedAfterAnOutsideEdit_data()
    {
        QTest::addColumn<QString>("edited");
        QTest::newRow("the log") << QStringLiteral("q2bb.cbr");
        QTest::newRow("the missed list") << QStringLiteral("missed/q1ab.err");
    }

    void undoRefusedAfterAnOutsideEdit()
    {
        QFETCH(QString, edited);
        ReviewFolder review;
        ProgramDriver program({.folderView = &review.view, .active = true});
        ModalBoxCatcher catcher;
        program.form().ClickStart();
        program.key(Qt::Key_Up);
        program.key(Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(catcher.boxes.size(), 0);
        std::vector<std::string> changed = kQ2bb;
        changed[3] = Marked(kQ2bb[3], "CALL");
        QCOMPARE(review.Bytes("q2bb.cbr"), testing_support::CrLf(changed));

        const std::string outside = review.Bytes(qPrintable(edited)) + "Q5EE\r\n";
        review.folder.Write(edited.toStdString(), outside);
        std::map<std::string, std::string> before;
        for (const char* name : {"q2bb.cbr", "missed/q1ab.err"})
            before[name] = review.Bytes(name);

        program.key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(catcher.boxes.size(), 1);
        QCOMPARE(catcher.boxes[0].caption, QStringLiteral("Error"));
        QCOMPARE(catcher.boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(catcher.boxes[0].text, QString::fromLatin1(review::kUndoRefused.data(), int(review::kUndoRefused.size())));
        for (const auto& [name, bytes] : before)
            QVERIFY2(review.Bytes(name.c_str()) == bytes, name.c_str());
        QVERIFY(!review.Exists("missed/k9zz.err") || review.Bytes("missed/k9zz.err") == kK9zzMissed);
        QCOMPARE(program.model()->index(3, 0).data().toString(), QString::fromLatin1(changed[3].c_str()));
    }

    // Ctrl+Down and Ctrl+Up move between the marked rows, from an unmarked
    // row to the best one first; the list's tooltip names the keys and the
    // selected row's reason, which Ctrl+I shows; the best row has the
    // stronger tint. Pressed in the list and in the top line.
    void likelyMatchKeysSelectTheMarksAndTellWhy_data()
    {
        QTest::addColumn<QString>("focus");
        for (const char* focus : {form1::kLogList, form1::kTopLine})
            QTest::newRow(focus) << QString::fromLatin1(focus);
    }

    void likelyMatchKeysSelectTheMarksAndTellWhy()
    {
        QFETCH(QString, focus);
        ReviewFolder review;
        ProgramDriver program({.folderView = &review.view, .active = true});
        ModalBoxCatcher catcher;
        program.form().ClickStart();
        QCOMPARE(program.marks(), kQ2bbLikely);
        QCOMPARE(program.selectedIndex(), kQ2bbSelected);
        windows::LogListModel& model = *program.model();
        const QString busted = QStringLiteral(
            "call Q1AB, one letter from Q1AA; exchange 004, one character from 001; 7 min before the record; same "
            "band and mode; no other log names Q1AB");
        QCOMPARE(model.LikelyMatchReason(3), busted);
        QCOMPARE(model.LikelyMatchReason(4), QString());
        QCOMPARE(model.BestLikelyMatch(), 3);
        QCOMPARE(model.index(3, 0).data(Qt::BackgroundRole).value<QColor>(), windows::LogListModel::BestLikelyMatchTint());
        QVERIFY(!model.index(4, 0).data(Qt::BackgroundRole).isValid());
        QCOMPARE(model.index(3, 0).data(Qt::AccessibleDescriptionRole).toString(),
                 QStringLiteral("likely match, the best: ") + busted);
        QCOMPARE(model.index(4, 0).data(Qt::AccessibleDescriptionRole).toString(), QString());

        const QString keys = QStringLiteral("Likely matches: Ctrl+Down and Ctrl+Up select the next and previous one "
                                            "(the best first); Ctrl+I tells why the selected row is marked");
        QListView* list = program.logList();
        QCOMPARE(list->toolTip(), keys);

        program.control<QWidget>(qPrintable(focus))->setFocus();
        const struct {
            Qt::Key key;
            int selected;
        } presses[] = {{Qt::Key_Up, 3}, {Qt::Key_Up, 3}, {Qt::Key_Down, 3}, {Qt::Key_Down, 3}};
        for (const auto& press : presses) {
            program.key(press.key, Qt::ControlModifier);
            QCOMPARE(program.selectedIndex(), press.selected);
        }
        QCOMPARE(list->toolTip(), QStringLiteral("Selected row: ") + busted + QLatin1Char('\n') + keys);
        QCOMPARE(list->accessibleDescription(), list->toolTip());

        // From a row without a mark, the best one first.
        list->setCurrentIndex(model.index(7, 0));
        QCOMPARE(program.selectedIndex(), 7);
        QCOMPARE(list->toolTip(), keys);
        program.key(Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(program.selectedIndex(), 3);
        QCOMPARE(list->toolTip(), QStringLiteral("Selected row: ") + busted + QLatin1Char('\n') + keys);

        program.key(Qt::Key_I, Qt::ControlModifier);
        QCOMPARE(QToolTip::text(), busted);
        QCOMPARE(catcher.boxes.size(), 0);

        // The next record: no mark, no keys in the tooltip, and the keys do nothing.
        program.key(Qt::Key_F3);
        QCOMPARE(program.marks(), kQ3ccLikely);
        program.key(Qt::Key_F3);
        QCOMPARE(catcher.boxes.size(), 1);
        QCOMPARE(list->toolTip(), QString());
        program.key(Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(program.selectedIndex(), -1);
    }

    // The folder's clocks learnt on their thread: the record is shown at
    // once, marked by what the pair's own QSOs say, and marked again when
    // the clocks come; the status bar tells the shown log's clock then.
    void folderClocksLearntAsideMarkTheRecordAgain()
    {
        ClockFolder review;
        ProgramDriver program({.folderView = &review.view, .active = true});
        ModalBoxCatcher catcher;
        HeldLearning learning(program.form());
        program.form().ClickStart();
        QCOMPARE(catcher.boxes.size(), 0);
        QCOMPARE(program.topLine(), QString::fromLatin1(kRecord1));
        QVERIFY(program.form().LearningFolderClocks());
        windows::LogListModel& model = *program.model();
        const QString withClock = QStringLiteral("(clock of q2bb.cbr +21 min, from 12 QSOs with 3 logs)");
        int row = -1;
        for (int r = 0; r < model.rowCount(); ++r)
            if (model.index(r, 0).data().toString().contains(QStringLiteral("Q1AB")))
                row = r;
        QVERIFY(row >= 0);
        QVERIFY2(!model.LikelyMatchReason(row).contains(withClock), qPrintable(model.LikelyMatchReason(row)));
        QLabel* status = program.control<QLabel>("StatusPanel2");
        QCOMPARE(status->text(), QStringLiteral("q2bb.cbr open"));
        // The records window's match of the record, made meanwhile.
        program.key(Qt::Key_F2);
        windows::RecordsWindow* records = program.form().Records();
        QVERIFY(records);
        const auto match = [records] { return records->Model()->index(0, 8).data().toString(); };
        const QString making = QStringLiteral("\u2026");
        QTRY_VERIFY_WITH_TIMEOUT(match() != making, 5000);
        const QString matchBefore = match();

        learning.Open();
        QTRY_VERIFY(!program.form().LearningFolderClocks());
        QVERIFY2(model.LikelyMatchReason(row).contains(withClock), qPrintable(model.LikelyMatchReason(row)));
        QCOMPARE(status->text(), QStringLiteral("q2bb.cbr open; clock of q2bb.cbr +21 min"));
        // Made again by the clocks, as the main window marks it now.
        QTRY_VERIFY_WITH_TIMEOUT(match() != making && match() != matchBefore, 5000);
        QVERIFY2(match().startsWith(QStringLiteral("Q1AB ")), qPrintable(match()));
        QCOMPARE(catcher.boxes.size(), 0);
    }

    // Choosing the best mark waits for the folder's clocks the marks need.
    void bestMarkWaitsForTheFolderClocks()
    {
        ClockFolder review;
        ProgramDriver program({.folderView = &review.view, .active = true});
        ModalBoxCatcher catcher;
        HeldLearning learning(program.form());
        program.form().ClickStart();
        QVERIFY(program.form().LearningFolderClocks());
        std::thread opener([&learning] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            learning.Open();
        });
        program.key(Qt::Key_Down, Qt::ControlModifier);
        opener.join();
        QVERIFY(!program.form().LearningFolderClocks());
        windows::LogListModel& model = *program.model();
        const int best = model.BestLikelyMatch();
        QVERIFY(best >= 0);
        QCOMPARE(program.selectedIndex(), best);
        QVERIFY(model.index(best, 0).data().toString().contains(QStringLiteral("Q1AB")));
        QVERIFY2(model.LikelyMatchReason(best).contains(QStringLiteral("clock of q2bb.cbr +21 min")),
                 qPrintable(model.LikelyMatchReason(best)));
        QCOMPARE(catcher.boxes.size(), 0);
    }

    // A Change whose missed list is not there: the error box, and Ctrl+Z
    // then takes back the log it had rewritten.
    void undoAfterAChangeWhoseMissedListFailed()
    {
        ReviewFolder review;
        std::filesystem::remove(review.folder / "missed/q1ab.err");
        ProgramDriver program({.folderView = &review.view, .active = true});
        ModalBoxCatcher catcher;
        program.form().ClickStart();
        program.key(Qt::Key_Up);
        program.key(Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(catcher.boxes.size(), 1);
        QCOMPARE(catcher.boxes[0].text, QStringLiteral("File not found."));
        QVERIFY(review.Bytes("q2bb.cbr") != testing_support::CrLf(kQ2bb));
        // The box gives the keys back to the main window.
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&program.form()));

        program.key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(catcher.boxes.size(), 1);
        QCOMPARE(review.Bytes("q2bb.cbr"), testing_support::CrLf(kQ2bb));
        QCOMPARE(program.model()->Lines().ToStrings(), kQ2bb);
        QVERIFY(!review.Exists("missed/q1ab.err"));
    }

    // Another program writes the shown log: Change writes nothing, says so
    // in the error dialog and shows the log as it now is, the row kept.
    void changeRefusedOverAnOutsideEdit()
    {
        ReviewFolder review;
        ProgramDriver program({.folderView = &review.view, .active = true});
        ModalBoxCatcher catcher;
        program.form().ClickStart();
        std::vector<std::string> edited = kQ2bb;
        edited.insert(edited.begin() + 2, "SOAPBOX: written by another program");
        review.folder.Write("q2bb.cbr", testing_support::CrLf(edited));

        program.key(Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(catcher.boxes.size(), 1);
        QCOMPARE(catcher.boxes[0].caption, QStringLiteral("Error"));
        QCOMPARE(catcher.boxes[0].text,
                 QStringLiteral("The log q2bb.cbr was changed by another program since it was shown; it has been read again."));
        QCOMPARE(review.Bytes("q2bb.cbr"), testing_support::CrLf(edited));
        QCOMPARE(program.model()->Lines().ToStrings(), edited);
        QCOMPARE(program.selectedRow(), kQ2bbSelected + 1);
        QCOMPARE(review.Bytes("missed/k9zz.err"), std::string(kK9zzMissed));
    }

    // A picture of the window with a record shown and its likely matches
    // marked, for the eye.
    void pictureWithLikelyMatches()
    {
        ReviewFolder review;
        ProgramDriver program({.folderView = &review.view, .active = true});
        ModalBoxCatcher catcher;
        program.form().ClickStart();
        QCOMPARE(program.marks(), kQ2bbLikely);
        const QString pictures = window_testing::PicturesFolder();
        QVERIFY(QDir().mkpath(pictures));
        const QString file = pictures + QStringLiteral("/main_window_likely_matches.png");
        QVERIFY(program.form().grab().save(file, "PNG"));
        qInfo("picture: %s", qPrintable(file));
    }
};

QTEST_MAIN(MainWindowReviewKeysTest)
#include "main_window_review_keys_test.moc"
