// How long the main window's log list takes to show a correspondent log of
// 20,000 lines, beside the time it takes to read that log from the disk, and
// what marking the likely matches of a record adds to it.
// Prints figures; it is a benchmark, not a test.

#include "Unit1.h"
#include "list_view_lines.h"
#include "log_list_model.h"
#include "review/likely_match.h"
#include "platform/text_file.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QTest>

#include <algorithm>
#include <cstdio>

// Writes one generated log to a temporary folder, opens a real main window and, for twenty rounds,
// reads the log back, hands its lines to the list, then marks, selects and paints them, summing
// the time of each stage. A second loop repaints the list with nothing changed. The sums are
// divided by the number of rounds only when printed, and no figure affects the exit code.
int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    constexpr int kLines = 20000;
    constexpr int kRounds = 20;

    testing_support::TempFolder folder;
    std::vector<std::string> lines;
    for (int i = 0; i < kLines; ++i) {
        char line[128];
        std::snprintf(line, sizeof line, "QSO: 14025 CW 2007-08-05 %04d Q2BB          599 %04d   Q%dX%c          599 %04d   ###  _OK_",
                      i % 2400, i % 10000, i % 10, 'A' + i % 26, (i * 7) % 10000);
        lines.emplace_back(line);
    }
    const std::string path = folder.Write("q2bb.cbr", testing_support::CrLf(lines));

    TForm1 form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        std::fprintf(stderr, "the window was not exposed\n");
    review::LineListSurface& list = *form.Surfaces().logList;
    auto* view = form.findChild<QListView*>(QStringLiteral("ListBox1"));

    // A record whose likely matches are a few dozen of the lines.
    const std::string record = "QSO: 14025 CW 2007-08-05 1200 Q1XA          599 0001   Q2BB          599 1200   ###  NIL_";
    auto* model = qobject_cast<windows::LogListModel*>(view->model());
    double readMs = 0, assignMs = 0, showMs = 0, markMs = 0;
    size_t marked = 0;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        std::vector<std::string> read = platform::ReadAllLines(path);
        readMs += double(timer.nsecsElapsed()) / 1e6;

        timer.restart();
        list.Assign(std::move(read));
        assignMs += double(timer.nsecsElapsed()) / 1e6;
        // A second clock inside the first: `timer` keeps running, so the marking time is counted
        // in showMs as well.
        QElapsedTimer marking;
        marking.start();
        // Works on the lines the model holds, so it has to come after Assign.
        std::vector<bool> marks = review::FindLikelyMatches(record, model->Lines());
        marked = size_t(std::count(marks.begin(), marks.end(), true));
        model->SetLikelyMatches(std::move(marks));
        markMs += double(marking.nsecsElapsed()) / 1e6;
        list.SetSelectedIndex(kLines / 2);
        view->repaint();
        QCoreApplication::processEvents();
        showMs += double(timer.nsecsElapsed()) / 1e6;
    }
    QElapsedTimer paint;
    paint.start();
    for (int round = 0; round < kRounds; ++round) {
        view->viewport()->repaint();
        QCoreApplication::processEvents();
    }
    const double paintMs = double(paint.nsecsElapsed()) / 1e6 / kRounds;
    std::printf("painting the list alone: %.2f ms\n", paintMs);
    // The ratio divides sum by sum; the number of rounds would cancel out.
    std::printf("log list, %d lines: read %.2f ms; shown %.2f ms (of which assigning %.2f ms, the rest selecting, "
                "scrolling and painting); shown / read %.2f\n",
                kLines, readMs / kRounds, showMs / kRounds, assignMs / kRounds, showMs / readMs);
    std::printf("likely matches, %zu of %d lines: marked in %.2f ms (included in shown); marking / read %.2f\n", marked,
                kLines, markMs / kRounds, markMs / readMs);
    return 0;
}
