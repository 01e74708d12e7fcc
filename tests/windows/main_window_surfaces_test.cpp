// The engine's surface contract, and what the widgets add to it, checked on
// the main window's own surfaces.

#include "windows/main/Unit1.h"
#include "windows/main/form1_controls.h"
#include "windows/cp1250_text.h"
#include "windows/main/list_view_lines.h"
#include "windows/main/progress_bar_range.h"
#include "support/headless_surfaces.h"
#include "support/surface_contract.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

using windows::TForm1;

namespace form1 = windows::form1;

namespace {

using windows::DecodeCp1250;
using windows::EncodeCp1250;

// Checks that the interfaces the review engine works with agree with the Qt widgets behind them.
// Tests of the window build a TForm1, take an interface from Surfaces(), find the matching widget
// by its object name, then act on one side and read the other: bytes set through the interface
// must appear as Unicode in the widget, and clicks or keys must come back as indexes or bytes. One
// progress test drives ProgressBarRange on a bare bar with a clock of its own, and the last test
// checks the CP1250 conversion alone. main() creates the QApplication first, since no widget can
// exist without it.
TEST(MainWindowSurfaces, KeepTheEngineContract)
{
    TForm1 form;
    const review::ViewSurfaces view = form.Surfaces();
    testing_support::CheckCodeChoiceContract(*view.codeChoice);
    testing_support::CheckLineListContract(*view.logList);
    testing_support::CheckLineListContract(*view.scratchList);
    testing_support::CheckBlockListContract(*view.logList);
    testing_support::CheckBlockListContract(*view.scratchList);
    testing_support::CheckTextLineContract(*view.topLine);
    testing_support::CheckProgressContract(*view.progress);
}

TEST(MainWindowSurfaces, LogListShowsCentralEuropeanTextAndScrollsToTheSelection)
{
    TForm1 form;
    form.show();
    // Row rectangles and mouse clicks below depend on a laid out view, so the test stops here if
    // the window is not exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    review::LineListSurface& list = *form.Surfaces().logList;
    auto* view = form.findChild<QListView*>(QLatin1String(form1::kLogList));
    ASSERT_NE(view, nullptr);

    std::vector<std::string> lines;
    // The bytes spell Łódź and the euro sign in CP1250; the literal is cut before the d, which
    // would otherwise be read as part of the hex escape.
    for (int i = 0; i < 2000; ++i)
        lines.push_back("QSO: " + std::to_string(i) + " \xA3\xF3" "d\x9F \x80");
    list.Assign(std::move(lines));
    EXPECT_EQ(view->model()->rowCount(), 2000);
    EXPECT_EQ(view->model()->index(7, 0).data().toString(), QString::fromUtf8("QSO: 7 \xC5\x81\xC3\xB3" "d\xC5\xBA \xE2\x82\xAC"));
    EXPECT_EQ(view->visualRect(view->model()->index(0, 0)).height(), 15);

    list.SetSelectedIndex(1500);
    // At 15 pixels a row, row 1500 starts 22500 pixels down, so it lies in the viewport only if
    // the selection scrolled the view.
    const QRect row = view->visualRect(view->model()->index(1500, 0));
    EXPECT_TRUE(view->viewport()->rect().contains(row)) << row.y();
    EXPECT_EQ(view->selectionModel()->selectedRows().value(0).row(), 1500);

    // The operator's click is the engine's selection.
    const QRect other = view->visualRect(view->model()->index(1498, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, other.center());
    EXPECT_EQ(list.SelectedIndex(), 1498);
}

TEST(MainWindowSurfaces, TopLineKeepsBytesAndEncodesWhatIsTyped)
{
    TForm1 form;
    review::TextLineSurface& line = *form.Surfaces().topLine;
    auto* edit = form.findChild<QLineEdit*>(QLatin1String(form1::kTopLine));
    ASSERT_NE(edit, nullptr);

    // Longer than a line edit holds by default, with every byte value in it.
    std::string raw;
    // 1 + i % 255 runs from 1 to 255 and starts again at 1, so a zero byte is left out; 40000 is
    // above QLineEdit's default limit of 32767.
    for (int i = 0; i < 40000; ++i)
        raw.push_back(char(1 + i % 255));
    line.SetText(raw);
    EXPECT_EQ(line.Text(), raw);

    line.SetText("QSO: \xB9");
    EXPECT_EQ(edit->text(), QString::fromUtf8("QSO: \xC4\x85"));
    edit->setFocus();
    // The cursor goes to the end without selecting, so the typed letters are appended and replace
    // nothing.
    edit->end(false);
    for (const QString& typed : {QString::fromUtf8("\xC5\x9B"), QStringLiteral("A")}) {  // ś and A
        // QLineEdit inserts the text an event carries, so a letter without a key code of its own
        // can be typed this way.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
        QApplication::sendEvent(edit, &press);
    }
    EXPECT_EQ(line.Text(), "QSO: \xB9\x9C" "A");
    EXPECT_FALSE(line.IsEmpty());
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_TRUE(line.IsEmpty());
}

TEST(MainWindowSurfaces, TypedCodeAddsNoEntryAndIsNotRead)
{
    TForm1 form;
    review::CodeChoiceSurface& choice = *form.Surfaces().codeChoice;
    auto* combo = form.findChild<QComboBox*>(QLatin1String(form1::kCodeChoice));
    ASSERT_NE(combo, nullptr);
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("ABCD"));
    // In an editable combo box Return normally adds the typed text as an entry; here the count
    // must stay at nine and the selected entry at CALL, whatever the edit field shows.
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(choice.Count(), 9);
    EXPECT_EQ(choice.EntryAt(choice.SelectedIndex()), "CALL");
    for (int i = 0; i < choice.Count(); ++i)
        EXPECT_NE(choice.EntryAt(i), "ABCD");
}

TEST(MainWindowSurfaces, EmptyProgressRangeLooksEmptyNotBusy)
{
    TForm1 form;
    review::ProgressSurface& progress = *form.Surfaces().progress;
    auto* bar = form.findChild<QProgressBar*>(QLatin1String(form1::kProgress));
    ASSERT_NE(bar, nullptr);
    progress.SetRange(0, 0);
    progress.SetPosition(0);
    // The interface reports the range it was given, 0 to 0, while the bar gets a non-empty one,
    // because Qt draws minimum = maximum = 0 as a busy indicator.
    EXPECT_EQ(progress.Maximum(), 0);
    EXPECT_LT(bar->minimum(), bar->maximum()) << "a 0..0 bar is drawn busy";
    EXPECT_EQ(bar->value(), bar->minimum());
    EXPECT_FALSE(bar->isTextVisible());

    progress.SetRange(0, 4);
    progress.SetPosition(3);
    EXPECT_EQ(bar->maximum(), 4);
    EXPECT_EQ(bar->value(), 3);
}

// During a walk the bar is drawn once per frame at most, whatever the number
// of positions set; each operation ends with the bar at the last one.
TEST(MainWindowSurfaces, ProgressDuringAWalkIsDrawnOncePerFrameAndEndsAtTheLastPosition)
{
    QProgressBar bar;
    windows::ProgressBarRange progress(&bar);
    auto now = std::chrono::steady_clock::now() + std::chrono::hours(1);
    // The clock reads now by reference, so time stands still until the test adds to it.
    progress.SetClock([&now] { return now; });
    int drawn = 0;
    // valueChanged fires only when the bar's value really changes, so drawn counts the updates
    // that reached the widget.
    QObject::connect(&bar, &QProgressBar::valueChanged, [&drawn] { ++drawn; });

    progress.BeginWalk();
    progress.SetRange(0, 500);
    for (int log = 0; log < 500; ++log)
        progress.SetPosition(log);
    EXPECT_EQ(progress.Position(), 499);
    EXPECT_EQ(progress.Maximum(), 500);
    // Within the walk's first frame nothing is drawn.
    EXPECT_EQ(drawn, 0);
    EXPECT_LT(bar.value(), 499);
    // A frame later the next position is drawn.
    now += std::chrono::seconds(1);
    progress.SetPosition(7);
    EXPECT_EQ(bar.value(), 7);
    EXPECT_EQ(bar.maximum(), 500);
    // No time has passed since 7 was drawn, so 9 is kept and the bar stays at 7.
    progress.SetPosition(9);
    EXPECT_EQ(bar.value(), 7);
    // Before a modal box, and at the walk's end, the kept position is shown.
    progress.Settle();
    EXPECT_EQ(bar.value(), 9);
    progress.SetPosition(12);
    progress.EndWalk();
    EXPECT_EQ(bar.value(), 12);
    // Outside a walk every position is shown at once.
    progress.SetPosition(3);
    EXPECT_EQ(bar.value(), 3);
    progress.SetRange(0, 0);
    EXPECT_EQ(bar.value(), bar.minimum());
}

// The window's walk: Next NIL_ over logs without a record to the record in
// the fourth leaves the bar at that log, as the engine set it.
TEST(MainWindowSurfaces, WalkLeavesTheBarAtTheLogOfTheRecord)
{
    testing_support::TempFolder folder;
    // Each log has two QSOs; the first takes the given code and call, the second is always _OK_.
    const auto log = [](const std::string& call, const std::string& code, const std::string& worked) {
        return testing_support::CrLf({"START-OF-LOG: 3.0", "CALLSIGN: " + call,
                                      "QSO:  3510 CW 2007-08-05 0702 " + call + " 599 001 " + worked + " 599 010 ###  " +
                                          code,
                                      "QSO:  3510 CW 2007-08-05 0710 " + call + " 599 002 Q9ZZ 599 011 ###  _OK_",
                                      "END-OF-LOG:"});
    };
    folder.Write("q1aa.cbr", log("Q1AA", "_OK_", "Q9ZZ"));
    folder.Write("q2aa.cbr", log("Q2AA", "_OK_", "Q9ZZ"));
    folder.Write("q3aa.cbr", log("Q3AA", "_OK_", "Q9ZZ"));
    folder.Write("q4aa.cbr", log("Q4AA", "NIL_", "Q1AA"));
    folder.Write("q5aa.cbr", log("Q5AA", "_OK_", "Q9ZZ"));
    testing_support::HeadlessView folderWindow;
    folderWindow.ShowFolder(folder.path());

    TForm1 form;
    form.SetFolderSurfaces(&folderWindow.pathText, &folderWindow.directory, &folderWindow.fileList);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* bar = form.findChild<QProgressBar*>(QLatin1String(form1::kProgress));
    ASSERT_NE(bar, nullptr);
    // Other text in the top line makes sure that the check after ClickStart() passes only if the
    // walk replaced it.
    form.Surfaces().topLine->SetText("QSO: a record settled before");
    form.ClickStart();
    EXPECT_EQ(form.Surfaces().topLine->Text().substr(0, 34), "QSO:  3510 CW 2007-08-05 0702 Q4AA");
    // Five logs give the maximum, and q4aa.cbr, the fourth, has index 3 counted from zero.
    EXPECT_EQ(bar->maximum(), 5);
    EXPECT_EQ(bar->value(), 3);
    EXPECT_EQ(form.Surfaces().progress->Position(), 3);
}

TEST(CentralEuropeanText, EveryByteComesBackAndPolishLettersAreRight)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(char(b));
    const QString shown = DecodeCp1250(all);
    // One UTF-16 unit for each byte is also what lets the table below index shown by byte value:
    // shown[0xA5] must be U+0104.
    ASSERT_EQ(shown.size(), 256);
    EXPECT_EQ(EncodeCp1250(shown), all);

    // The Polish letters and a few others, by their code points.
    const std::pair<unsigned char, char16_t> known[] = {
        {0xA5, 0x0104}, {0xB9, 0x0105}, {0xC6, 0x0106}, {0xE6, 0x0107}, {0xCA, 0x0118}, {0xEA, 0x0119},
        {0xA3, 0x0141}, {0xB3, 0x0142}, {0xD1, 0x0143}, {0xF1, 0x0144}, {0xD3, 0x00D3}, {0xF3, 0x00F3},
        {0x8C, 0x015A}, {0x9C, 0x015B}, {0x8F, 0x0179}, {0x9F, 0x017A}, {0xAF, 0x017B}, {0xBF, 0x017C},
        {0x80, 0x20AC}, {0x8A, 0x0160}, {0xFF, 0x02D9}, {0x41, 0x0041},
    };
    for (const auto& [byte, unicode] : known)
        EXPECT_EQ(shown[byte].unicode(), unicode) << int(byte);
    // A check mark and a Cyrillic letter have no CP1250 byte, so each becomes a question mark.
    EXPECT_EQ(EncodeCp1250(QString::fromUtf8("\xE2\x9C\x93 \xD0\x96")), "? ?");
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
