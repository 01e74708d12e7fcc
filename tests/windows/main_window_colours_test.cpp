// The main window's colours in a light and a dark palette, measured from
// grabs of the real widgets: the text of every kind of row against its row,
// the mark of a selected row, the focus ring against the window.

#include "windows/main/form1_controls.h"
#include "windows/main/Unit1.h"
#include "windows/main/log_list_model.h"
#include "modal_box_catcher.h"
#include "program_driver.h"
#include "windows/program_start.h"
#include "support/headless_surfaces.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QListView>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include <cmath>
#include <map>

namespace form1 = windows::form1;
using window_testing::ModalBoxCatcher;
using window_testing::ProgramDriver;

namespace {

// Each test sets the application's palette, builds the window under it, grabs the widgets as
// images and works out contrast ratios from the pixels, so what is judged is what was really drawn
// and not what the palette promises. Commonest finds a background, MeasureRow the text on it, and
// Contrast compares the two. The rows test leads one log through its states in a fixed order,
// because a row can only be measured in a state while it is in it. The palette is shared by the
// whole application and is put back after each run.
const char* const kRecord = "QSO:  3510 CW 2007-08-05 0702 Q1AA 599 001 Q2BB 599 010 ###  NIL_";

// Rows 3 and 4 are likely matches; row 4 is selected on arrival.
const std::vector<std::string> kQ2bb{
    "START-OF-LOG: 3.0",
    "CALLSIGN: Q2BB",
    "QSO:  3510 CW 2007-08-05 0650 Q2BB 599 009 Q1AA 599 005 ###  _OK_",
    "QSO:  3510 CW 2007-08-05 0655 Q2BB 599 010 Q1AB 599 004 ###  ????",
    "QSO:  3510 CW 2007-08-05 0705 Q2BB 599 011 Q1AE 599 001 ###  ????",
    "QSO:  7010 CW 2007-08-05 0706 Q2BB 599 012 Q1AA 599 001 ###  ????",
    "QSO:  3510 PH 2007-08-05 0707 Q2BB 59  013 Q1AA 59  001 ###  ????",
    "QSO:  3510 CW 2007-08-05 0720 Q2BB 599 014 Q4DD 599 007 ###  _OK_",
    "END-OF-LOG:",
};

// The relative luminance of WCAG: each sRGB channel is made linear, then weighted by how bright
// the eye finds it. The weights add up to 1, so black gives 0 and white 1.
double Luminance(QColor colour)
{
    const auto channel = [](double c) {
        c /= 255.0;
        // Near black the curve is a straight line: a channel of 10 is 0.0392 and gets divided, one
        // of 11 is 0.0431 and takes the power.
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) + 0.0722 * channel(colour.blue());
}

// The order of the colours does not matter. Equal colours give 1, black on white (1 + 0.05) / (0 +
// 0.05) = 21; the 0.05 also keeps black from dividing by zero.
double Contrast(QColor a, QColor b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The most frequent colour of the area.
QColor Commonest(const QImage& image, const QRect& area)
{
    // Keyed by the colour without its alpha byte, so pixels that differ in alpha alone count
    // together. The map is ordered and the search below takes only a higher count, so in a tie the
    // lowest RGB value wins.
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y) & 0xFFFFFF];
    QRgb best = 0;
    int most = -1;
    for (const auto& [rgb, count] : counts)
        if (count > most) {
            best = rgb;
            most = count;
        }
    return QColor(best);
}

// The text of a row against the row: its background is the commonest colour
// of the row's text area, its text the pixel farthest from it.
struct RowColours {
    QColor background;
    QColor text;
    double contrast = 0;
};
// Smoothed glyph edges blend into the background, so the pixel of highest contrast stands for the
// text's own colour. Contrast is at least 1 and the search starts from 0, so a row without any
// visible text ends at 1 and fails the 4.5 limit.
RowColours MeasureRow(const QImage& image, const QRect& row)
{
    // Right of the side bar, where the row's text and background are.
    const QRect area = row.adjusted(10, 2, -2, -2);
    RowColours measured;
    measured.background = Commonest(image, area);
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel(image.pixel(x, y));
            const double contrast = Contrast(pixel, measured.background);
            if (contrast > measured.contrast) {
                measured.contrast = contrast;
                measured.text = pixel;
            }
        }
    return measured;
}

// Text on Base comes to about 12.6:1 here, but HighlightedText on Highlight only to about 4:1. A
// selected row drawn in that pair unchanged would miss the 4.5 that the rows test asks for.
QPalette DarkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(53, 53, 53));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(35, 35, 35));
    dark.setColor(QPalette::AlternateBase, QColor(45, 45, 45));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Button, QColor(53, 53, 53));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    dark.setColor(QPalette::ToolTipBase, QColor(53, 53, 53));
    dark.setColor(QPalette::ToolTipText, QColor(230, 230, 230));
    return dark;
}

// The folder is QUELLNOR_PICTURES, or the current directory if that is not set. The pictures are
// for looking at: no check reads them back.
QString PicturePath(const QString& name)
{
    const QString pictures = qEnvironmentVariable("QUELLNOR_PICTURES", QDir::currentPath());
    QDir().mkpath(pictures);
    return pictures + QLatin1Char('/') + name;
}

} // namespace

class MainWindowColoursTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        windows::PrepareApplication(*qobject_cast<QApplication*>(QCoreApplication::instance()));
        lightPalette_ = QApplication::style()->standardPalette();
    }
    // Qt Test calls this after every data row, also after a failed check has left the test early,
    // so a dark palette does not reach the next run.
    void cleanup() { QApplication::setPalette(lightPalette_); }

    void rowsReadableAndMarkedInEveryPalette_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    // Plain, marked, best, settled and selected marked rows: their text at
    // 4.5:1 at least against the row; the selected marked row still shows
    // its mark beside a selected plain row.
    void rowsReadableAndMarkedInEveryPalette()
    {
        QFETCH(bool, dark);
        // Set before the window is built, so its widgets start out in this palette.
        QApplication::setPalette(dark ? DarkPalette() : lightPalette_);
        testing_support::TempFolder folder;
        folder.Write("q1aa.cbr", testing_support::CrLf({"START-OF-LOG: 3.0", kRecord, "END-OF-LOG:"}));
        folder.Write("q2bb.cbr", testing_support::CrLf(kQ2bb));
        // Both lists name Q2BB, the owner of the log; q1ab and q1ae are the calls worked in rows 3
        // and 4.
        folder.Write("missed/q1ab.err", "Q2BB\r\nQ7GG\r\n");
        folder.Write("missed/q1ae.err", "Q2BB\r\n");
        testing_support::HeadlessView view;
        view.ShowFolder(folder.path());
        ProgramDriver program({.folderView = &view, .active = true});
        ModalBoxCatcher catcher;
        program.form().ClickStart();
        QListView* list = program.logList();
        windows::LogListModel* model = program.model();
        const int best = model->BestLikelyMatch();
        QVERIFY(best == 3 || best == 4);
        // The test leaves open which of the two rows ranks best; the other one serves as the
        // plainly marked row.
        const int marked = best == 3 ? 4 : 3;
        const int selected = program.selectedIndex();
        QCOMPARE(selected, 4);
        const auto rect = [&](int row) { return list->visualRect(model->index(row)); };

        std::map<QString, RowColours> rows;
        // Taken before any other row is selected: row 4 is both marked and selected only now.
        QImage shot = list->viewport()->grab().toImage();
        rows["selected marked"] = MeasureRow(shot, rect(selected));
        // Four pixels in lies on the side bar, which MeasureRow skips by starting ten pixels in.
        const QColor markedSelectedEdge(shot.pixel(rect(selected).left() + 4, rect(selected).center().y()));

        // Row 7 is not a likely match. Selecting it gives the selected plain row and frees rows 3
        // and 4 to be measured unselected.
        program.selectRow(7);
        shot = list->viewport()->grab().toImage();
        rows["plain"] = MeasureRow(shot, rect(2));
        rows["marked"] = MeasureRow(shot, rect(marked));
        rows["best"] = MeasureRow(shot, rect(best));
        rows["selected plain"] = MeasureRow(shot, rect(7));
        const QColor plainSelectedEdge(shot.pixel(rect(7).left() + 4, rect(7).center().y()));

        // A settled row: the best one changed, then a plain row selected.
        program.selectRow(best);
        program.click(form1::kChange);
        QCOMPARE(catcher.boxes.size(), 0);
        QVERIFY(model->IsSettled(best));
        // Moves the selection off the settled row, which would otherwise be measured in its
        // selected colours.
        program.selectRow(7);
        shot = list->viewport()->grab().toImage();
        shot.save(PicturePath(dark ? "colours_dark.png" : "colours_light.png"));
        program.form().grab().save(PicturePath(dark ? "main_window_dark.png" : "main_window_light.png"));
        rows["settled"] = MeasureRow(shot, rect(best));

        for (const auto& [kind, colours] : rows)
            qInfo("%s %s row: text %s on %s, %.2f:1", dark ? "dark" : "light", qPrintable(kind),
                  qPrintable(colours.text.name()), qPrintable(colours.background.name()), colours.contrast);
        qInfo("selected marked row's edge %s, selected plain row's %s: %.2f:1", qPrintable(markedSelectedEdge.name()),
              qPrintable(plainSelectedEdge.name()), Contrast(markedSelectedEdge, plainSelectedEdge));
        // A separate loop after the printing one: QVERIFY2 leaves the test at the first failure,
        // and by then all the figures are in the output.
        for (const auto& [kind, colours] : rows)
            QVERIFY2(colours.contrast >= 4.5, qPrintable(kind));
        // Both edges come from selected rows, so the mark is what sets them apart.
        QVERIFY2(Contrast(markedSelectedEdge, plainSelectedEdge) >= 3.0, "the selected row hides its mark");
    }

    void focusRingStandsOut_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("byTab");
        QTest::newRow("light, first focus") << false << false;
        QTest::newRow("light, Tab") << false << true;
        QTest::newRow("dark, first focus") << true << false;
        QTest::newRow("dark, Tab") << true << true;
    }
    // The ring of a focused button against the window around it, from the
    // pixels that focus changes: as the window gives the focus, and as Tab
    // moves it.
    void focusRingStandsOut()
    {
        QFETCH(bool, dark);
        QFETCH(bool, byTab);
        QApplication::setPalette(dark ? DarkPalette() : lightPalette_);
        ProgramDriver program({.active = true});
        auto* from = program.control<QPushButton>(form1::kSelect); // Select; Tab goes on to Exit
        auto* button = program.control<QPushButton>(form1::kExit);
        // Focus starts on Select, so the first grab shows Exit without its ring.
        from->setFocus(Qt::OtherFocusReason);
        // Three pixels of margin take in a ring drawn outside the button and leave bare window in
        // the corner, which is read as the window's colour below. geometry() is relative to the
        // button's parent, so it fits a grab of the form only while the button sits directly in
        // the form.
        const QRect around = button->geometry().adjusted(-3, -3, 3, 3);
        const QImage before = program.form().grab(around).toImage();
        // A style may draw focus differently once the keyboard has moved it, so both ways are
        // measured.
        if (byTab)
            QTest::keyClick(from, Qt::Key_Tab);
        else
            button->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(button->hasFocus());
        const QImage after = program.form().grab(around).toImage();
        after.save(
            PicturePath(QStringLiteral("focus_%1_%2.png").arg(dark ? "dark" : "light", byTab ? "tab" : "first")));
        const QColor window(before.pixel(0, 0));
        // Counts the new colours of changed pixels only. The commonest is taken as the ring;
        // blended edge pixels are spread over several colours.
        std::map<QRgb, int> changed;
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x)
                if (after.pixel(x, y) != before.pixel(x, y))
                    ++changed[after.pixel(x, y) & 0xFFFFFF];
        // Without this check an empty map would leave `ring` at 0, which is black, and black
        // passes easily against a light window.
        QVERIFY2(!changed.empty(), "focus draws no ring");
        QRgb ring = 0;
        int most = -1;
        for (const auto& [rgb, count] : changed)
            if (count > most) {
                ring = rgb;
                most = count;
            }
        const double contrast = Contrast(QColor(ring), window);
        qInfo("%s focus ring %s on %s, %.2f:1", dark ? "dark" : "light", qPrintable(QColor(ring).name()),
              qPrintable(window.name()), contrast);
        QVERIFY(contrast >= 3.0);
    }

private:
    QPalette lightPalette_;
};

// Creates the QApplication that initTestCase casts to.
QTEST_MAIN(MainWindowColoursTest)
#include "main_window_colours_test.moc"
