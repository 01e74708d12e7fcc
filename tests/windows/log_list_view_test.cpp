// The log list's view of fixed-height rows: where rows are, what the keys do,
// how it follows the lines it is given and what it draws. Over the list
// surface, as the main window uses it. (What a screen reader reads of the
// rows is checked with the main window's review keys.)

#include "windows/main/fixed_row_list_view.h"
#include "windows/main/list_view_lines.h"
#include "windows/main/log_list_model.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRowHeight = 15;

// A view the size of the main window's log list, over `lines` lines.
struct ListFixture {
    explicit ListFixture(int lines)
    {
        view.resize(833, 337);
        QFont fixed(QStringLiteral("DejaVu Sans Mono"));
        fixed.setStyleHint(QFont::TypeWriter);
        fixed.setPixelSize(12);
        view.setFont(fixed);
        list = std::make_unique<windows::ListViewLines>(&view, kRowHeight);
        list->Assign(Lines(lines));
        view.show();
        if (!QTest::qWaitForWindowExposed(&view))
            qFatal("the list was not shown");
    }
    static std::vector<std::string> Lines(int count, const std::string& tag = "QSO")
    {
        std::vector<std::string> lines;
        lines.reserve(size_t(count));
        for (int i = 0; i < count; ++i)
            lines.push_back(tag + ": 14025 CW 2024-08-05 " + std::to_string(1000 + i % 1000) + " Q2BB 599 " +
                            std::to_string(i) + " Q1AA 599 001 ###  ????");
        return lines;
    }
    QModelIndex Row(int row) const { return view.model()->index(row, 0); }
    int Current() const { return view.currentIndex().row(); }
    // The row is wholly inside the viewport.
    bool InView(int row) const { return view.viewport()->rect().contains(view.visualRect(Row(row))); }

    windows::FixedRowListView view;
    std::unique_ptr<windows::ListViewLines> list;
};

// The protected parts of the view that the tests look at.
struct OpenView : windows::FixedRowListView {
    using windows::FixedRowListView::visualRegionForSelection;
};

} // namespace

class LogListViewTest : public QObject {
    Q_OBJECT
private slots:
    // scrollTo places the row by the hint, from a given top row; the row is
    // then where its number says, and indexAt finds it there.
    void rowsArePlacedByTheirNumber_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("startTop");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("hint");
        QTest::addColumn<QString>("expectedTop"); // "row", "bottom", "centre", "last page" or a number
        const int ensure = QAbstractItemView::EnsureVisible;
        QTest::newRow("below the view: at its bottom") << 200000 << 0 << 150000 << ensure << "bottom";
        QTest::newRow("above the view: at its top") << 200000 << 5000 << 10 << ensure << "row";
        QTest::newRow("in view: nothing moves") << 200000 << 5000 << 5003 << ensure << "5000";
        QTest::newRow("at the top") << 200000 << 0 << 1000 << int(QAbstractItemView::PositionAtTop) << "row";
        QTest::newRow("last row at the top: the last page")
            << 200000 << 0 << 199999 << int(QAbstractItemView::PositionAtTop) << "last page";
        QTest::newRow("at the centre") << 200000 << 0 << 1000 << int(QAbstractItemView::PositionAtCenter) << "centre";
        QTest::newRow("short list: never scrolls") << 20 << 0 << 19 << ensure << "0";
    }
    void rowsArePlacedByTheirNumber()
    {
        QFETCH(int, lines);
        QFETCH(int, startTop);
        QFETCH(int, row);
        QFETCH(int, hint);
        QFETCH(QString, expectedTop);
        ListFixture f(lines);
        f.view.scrollTo(f.Row(startTop), QAbstractItemView::PositionAtTop);
        QCOMPARE(f.view.TopRow(), std::min(startTop, std::max(0, lines - f.view.RowsInView())));

        f.view.scrollTo(f.Row(row), QAbstractItemView::ScrollHint(hint));
        const int page = f.view.RowsInView();
        const int top = expectedTop == "row"         ? row
                        : expectedTop == "bottom"    ? row - page + 1
                        : expectedTop == "centre"    ? row - (page - 1) / 2
                        : expectedTop == "last page" ? lines - page
                                                     : expectedTop.toInt();
        QCOMPARE(f.view.TopRow(), top);
        QVERIFY(f.InView(row));
        const QRect place = f.view.visualRect(f.Row(row));
        QCOMPARE(place, QRect(0, (row - top) * kRowHeight, f.view.viewport()->width(), kRowHeight));
        QCOMPARE(f.view.indexAt(place.center()), f.Row(row));
        QCOMPARE(f.view.indexAt(place.topLeft() + QPoint(0, kRowHeight)).row(), row + 1 < lines ? row + 1 : -1);
    }

    // The keys move the current row, and it stays in view.
    void keysMoveTheCurrentRow_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("expected"); // a row, or "bottom of view" / "a page on"
        QTest::newRow("down") << 100 << 90 << int(Qt::Key_Down) << "101";
        QTest::newRow("up") << 100 << 90 << int(Qt::Key_Up) << "99";
        QTest::newRow("up at the first row") << 0 << 0 << int(Qt::Key_Up) << "0";
        QTest::newRow("down at the last row") << 19999 << 19978 << int(Qt::Key_Down) << "19999";
        QTest::newRow("page down: to the bottom of the view") << 100 << 100 << int(Qt::Key_PageDown) << "bottom of view";
        QTest::newRow("page down at the bottom: a page on") << 100 << 0 << int(Qt::Key_PageDown) << "a page on";
        QTest::newRow("page up: to the top of the view") << 105 << 100 << int(Qt::Key_PageUp) << "100";
        QTest::newRow("page up at the top: a page back") << 100 << 100 << int(Qt::Key_PageUp) << "a page back";
        QTest::newRow("page up near the start") << 3 << 3 << int(Qt::Key_PageUp) << "0";
        QTest::newRow("home") << 5000 << 4990 << int(Qt::Key_Home) << "0";
        QTest::newRow("end") << 5000 << 4990 << int(Qt::Key_End) << "19999";
    }
    void keysMoveTheCurrentRow()
    {
        QFETCH(int, current);
        QFETCH(int, top);
        QFETCH(int, key);
        QFETCH(QString, expected);
        ListFixture f(20000);
        f.list->SetSelectedIndex(current);
        f.view.scrollTo(f.Row(top), QAbstractItemView::PositionAtTop);
        QCOMPARE(f.view.TopRow(), top);
        const int step = f.view.RowsInView() - 1;
        QTest::keyClick(&f.view, Qt::Key(key));
        const int row = expected == "bottom of view" ? top + step
                        : expected == "a page on"    ? current + step
                        : expected == "a page back"  ? current - step
                                                     : expected.toInt();
        QCOMPARE(f.Current(), row);
        QCOMPARE(f.list->SelectedIndex(), row);
        QVERIFY(f.InView(row));
    }

    // Loading lines scrolls back to the first; the scroll range follows
    // the lines as they come and go; a click selects the row under it, and a
    // click below the last row changes nothing (a plain list view would
    // drop the selection, and Change would then fail).
    void followsTheLinesItIsGiven()
    {
        ListFixture f(200000);
        const int page = f.view.RowsInView();
        QScrollBar* bar = f.view.verticalScrollBar();
        QCOMPARE(bar->maximum(), 200000 - page);
        QCOMPARE(bar->pageStep(), page);
        f.list->SetSelectedIndex(150000);
        QVERIFY(f.InView(150000));

        f.list->Assign(ListFixture::Lines(page + 5));
        QCOMPARE(f.view.TopRow(), 0);
        QCOMPARE(bar->maximum(), 5);
        f.list->Append("QSO: appended");
        QCOMPARE(bar->maximum(), 6);
        f.list->Delete(0);
        f.list->Delete(0);
        QCOMPARE(bar->maximum(), 4);
        f.list->SetSelectedIndex(int(f.list->Count()) - 1);
        QCOMPARE(f.view.TopRow(), 4);

        f.list->Assign(ListFixture::Lines(3));
        QCOMPARE(bar->maximum(), 0);
        QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, f.view.visualRect(f.Row(1)).center());
        QCOMPARE(f.list->SelectedIndex(), 1);
        QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, QPoint(20, 10 * kRowHeight));
        QCOMPARE(f.list->SelectedIndex(), 1);
    }

    // Whatever is selected or changed, what is drawn again is the rows in
    // view, found by their numbers.
    void repaintsOnlyTheRowsInView()
    {
        OpenView view;
        view.resize(833, 337);
        windows::ListViewLines list(&view, kRowHeight);
        list.Assign(ListFixture::Lines(200000));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.scrollTo(view.model()->index(1000, 0), QAbstractItemView::PositionAtTop);
        const QRect viewport = view.viewport()->rect();
        const auto region = [&](int first, int last) {
            return view.visualRegionForSelection(
                QItemSelection(view.model()->index(first, 0), view.model()->index(last, 0)));
        };
        // The rows in view, the one cut off at the bottom too.
        const QRect all = region(0, 199999).boundingRect();
        QCOMPARE(all.top(), 0);
        QVERIFY2(all.height() >= viewport.height() && all.height() < viewport.height() + kRowHeight,
                 qPrintable(QString::number(all.height())));
        QVERIFY(region(0, 999).isEmpty());
        QCOMPARE(region(1002, 1003).boundingRect(), QRect(0, 2 * kRowHeight, viewport.width(), 2 * kRowHeight));
    }

    // A row that holds a lone LF (physical lines joined) shows it as a sign
    // in the row, where it would otherwise draw nothing; screen readers get
    // the text itself.
    void showsALoneLineFeedAsASign()
    {
        ListFixture f(0);
        const QChar sign = windows::LogListModel::LineFeedSignFor(f.view.font());
        f.list->Model()->SetLineFeedSign(sign);
        f.list->Assign({"QSO: 14025 CW 2024-08-05 1200 Q2BB 599 0001 Q1AA 599 001 ###  ????\nQSO: 14025 CW",
                        "QSO: 14025 CW 2024-08-05 1200 Q2BB 599 0001 Q1AA 599 001 ###  ???? QSO: 14025 CW"});
        const QString shown = f.Row(0).data().toString();
        QCOMPARE(shown.count(sign), 1);
        QVERIFY(!shown.contains(QLatin1Char('\n')));
        QVERIFY(f.Row(0).data(Qt::AccessibleTextRole).toString().contains(QLatin1Char('\n')));
        f.view.repaint();
        const QImage grabbed = f.view.viewport()->grab().toImage();
        if (qEnvironmentVariableIsSet("QUELLNOR_GRAB_DIR"))
            grabbed.save(qEnvironmentVariable("QUELLNOR_GRAB_DIR") + QStringLiteral("/lone_lf_row.png"));
        // The sign is ink where the other row has a blank.
        int signInk = 0, blankInk = 0;
        const int x0 = f.view.visualRect(f.Row(0)).left();
        const QFontMetrics metrics(f.view.font());
        const int at = windows::FixedRowListView::TextLeft() + metrics.horizontalAdvance(shown.left(shown.indexOf(sign)));
        for (int y = 0; y < kRowHeight; ++y)
            for (int x = at; x < at + metrics.horizontalAdvance(sign); ++x) {
                signInk += qGray(grabbed.pixel(x0 + x, y)) < 160 ? 1 : 0;
                blankInk += qGray(grabbed.pixel(x0 + x, kRowHeight + y)) < 160 ? 1 : 0;
            }
        QVERIFY2(signInk > 3 && blankInk == 0, qPrintable(QStringLiteral("%1 %2").arg(signInk).arg(blankInk)));
    }

    // The rows' texts as QPainter::drawText sets them in the same font,
    // also for lines that the glyphs alone cannot draw (a tab, a character
    // the font lacks); a marked row on its tint, the selection on the
    // style's highlight.
    void drawsRowsAsTextLayoutDoes()
    {
        ListFixture f(0);
        const std::vector<std::string> lines = {
            "QSO: 14025 CW 2024-08-05 1200 Q2BB 599 0001 Q1AA 599 001 ###  ????",
            "SOAPBOX: \xA3\xF3" "d\x9F \x80 \x8A\x9A",  // Central European letters
            "QSO:\t14025\tCW with tabs",
            "QSO: 14025 CW 2024-08-05 1201 Q2BB 599 0002 Q1AB 599 002 ###  ????",
            "QSO: 14025 CW 2024-08-05 1202 Q2BB 599 0003 Q1AC 599 003 ###  ????",
        };
        f.list->Assign(std::vector<std::string>(lines));
        f.view.repaint();
        const QImage shown = f.view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QColor base = f.view.palette().color(QPalette::Active, QPalette::Base);
        for (int row = 0; row < 3; ++row) {
            QImage expected(shown.width(), kRowHeight, QImage::Format_RGB32);
            expected.fill(base);
            QPainter painter(&expected);
            painter.setFont(f.view.font());
            painter.setPen(f.view.palette().color(QPalette::Active, QPalette::Text));
            const QFontMetrics metrics(f.view.font());
            painter.drawText(QPointF(windows::FixedRowListView::TextLeft(), (kRowHeight - metrics.height()) / 2 + metrics.ascent()),
                             f.Row(row).data().toString());
            painter.end();
            // Glyph positions may fall into a neighbouring subpixel step:
            // a few pixels of a glyph's edge, never a glyph or a colour.
            const QImage got = shown.copy(0, row * kRowHeight, shown.width(), kRowHeight);
            int differ = 0;
            for (int y = 0; y < kRowHeight; ++y)
                for (int x = 0; x < got.width(); ++x)
                    differ += got.pixel(x, y) != expected.pixel(x, y) ? 1 : 0;
            QVERIFY2(differ <= 12, qPrintable(QStringLiteral("row %1: %2 pixels differ").arg(row).arg(differ)));
        }

        f.list->Model()->SetLikelyMatches({false, false, false, true, false});
        f.list->SetSelectedIndex(4);
        f.view.repaint();
        const QImage marked = f.view.viewport()->grab().toImage();
        const QPoint rightEnd(marked.width() - 2, 0);
        QCOMPARE(marked.pixelColor(rightEnd + QPoint(0, 3 * kRowHeight + 7)), windows::LogListModel::LikelyMatchTint());
        QCOMPARE(marked.pixelColor(rightEnd + QPoint(0, 0 * kRowHeight + 7)), base);
        const QColor selection = marked.pixelColor(rightEnd + QPoint(0, 4 * kRowHeight + 7));
        QVERIFY2(selection != base && qGray(selection.rgb()) < qGray(base.rgb()), qPrintable(selection.name()));
        // Bold: the marked row has more ink than the same text unmarked.
        const auto ink = [&](int row) {
            int dark = 0;
            for (int y = row * kRowHeight; y < (row + 1) * kRowHeight; ++y)
                for (int x = 0; x < 500; ++x)
                    dark += qGray(marked.pixel(x, y)) < 100 ? 1 : 0;
            return dark;
        };
        QVERIFY2(ink(3) > ink(0) + 20, qPrintable(QStringLiteral("%1 %2").arg(ink(3)).arg(ink(0))));
        // Below the last row: the list's background.
        QCOMPARE(marked.pixelColor(QPoint(100, 6 * kRowHeight + 3)), base);
    }
};

QTEST_MAIN(LogListViewTest)
#include "log_list_view_test.moc"
