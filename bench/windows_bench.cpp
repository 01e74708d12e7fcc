// The window's figures: (d) the operator's press of Next NIL_ on the main
// window (Qt, offscreen) beside the same record step over the headless
// surfaces, the likely-match marking's share of that step, and (e) the
// program's peak memory while a 20,000-line log is shown, measured in child
// processes (quellnor_memory_probe) beside the idle program.

#include "bench/budget_report.h"
#include "bench/contest_fixtures.h"
#include "bench/memory_probe_run.h"
#include "bench/plain_io.h"
#include "bench/window_bench_main.h"

#include "windows/main/Unit1.h"
#include "windows/main/form1_controls.h"
#include "windows/main/fixed_row_list_view.h"
#include "windows/main/list_view_lines.h"
#include "windows/main/log_list_model.h"

#include "support/headless_surfaces.h"
#include "support/temp_folder.h"
#include "platform/file_system.h"
#include "platform/text_file.h"
#include "review/likely_match.h"
#include "review/review.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListView>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

using windows::TForm1;

namespace form1 = windows::form1;

namespace {

constexpr size_t kRecordLines = 20000;
// The press with the window drawn is also measured with these logs, to show
// what the window adds beside (b) as the log grows.
constexpr size_t kGrowthLines[] = {2000, 20000, 200000};
// One frame at 60 Hz: what a press may take to be drawn by the next frame.
constexpr double kFrameSeconds = 1.0 / 60.0;

struct Fixtures {
    testing_support::TempFolder root;
    std::map<size_t, bench::RecordFolder> records; // by correspondent lines
};
std::unique_ptr<Fixtures> g_fixtures;

const bench::RecordFolder& Record(size_t lines)
{
    return g_fixtures->records.at(lines);
}

void Require(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(what);
}

// The folder window's surfaces, pointed at the record's folder.
struct FolderSurfaces {
    explicit FolderSurfaces(const std::string& folder)
    {
        pathText.SetText(folder);
        directory.path = folder;
        fileList.names = platform::ListFiles(folder);
    }
    testing_support::HeadlessTextLine pathText;
    testing_support::HeadlessDirectory directory;
    testing_support::HeadlessFileList fileList;
};

// Counts the paint events a widget receives.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* widget) { widget->installEventFilter(this); }
    long paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// The record step over the headless surfaces: figure (b), run in the same
// loop as the window's figures, one step beside each of theirs, so that the
// load of the machine weighs on both alike.
class HeadlessStep {
public:
    explicit HeadlessStep(const bench::RecordFolder& f) : record_(f)
    {
        view_.ShowFolder(f.folder);
        state_.SourceDir = f.folder;
        state_.FileIndex = view_.fileList.Count();
    }

    // One FindNextNil from just before the record; gives its seconds.
    double Step()
    {
        if (state_.CheckedLog.IsOpen())
            state_.CheckedLog.Close();
        state_.CheckedLog.Open(record_.recordLog);
        view_.topLine.SetText(kEarlierRecord);
        const auto start = std::chrono::steady_clock::now();
        review::FindNextNil(state_, view_.view);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        Require(view_.logList.SelectedIndex() == record_.selected, "the headless record step selected another line");
        return seconds;
    }

    // The top line before the step: the record settled before this one.
    static constexpr const char* kEarlierRecord = "QSO: an earlier record";

private:
    const bench::RecordFolder& record_;
    testing_support::HeadlessView view_;
    review::ReviewState state_;
};

// The main window, shown, its folder surfaces on the record's folder, the
// walk just before the record: each Press() is the operator's press of
// Next NIL_ that stops at the record.
class MainWindowBench {
public:
    explicit MainWindowBench(const bench::RecordFolder& f)
        : record_(f), folder_(f.folder), nextNil_(form_.findChild<QPushButton*>(QLatin1String(form1::kNextNil)))
    {
        Require(nextNil_ != nullptr, "the main window has no Next NIL_ button");
        form_.SetFolderSurfaces(&folder_.pathText, &folder_.directory, &folder_.fileList);
        form_.show();
        QCoreApplication::processEvents();
        review::ReviewState& state = form_.State();
        state.SourceDir = f.folder;
        state.FileIndex = folder_.fileList.Count();
        rows_ = std::make_unique<PaintCount>(List().View()->viewport());
    }

    // Back to just before the record, the top line holding the record before
    // it (so the press shows a new one, as in a review), every event of the
    // last press handled and the window drawn.
    void Rewind()
    {
        review::ReviewState& state = form_.State();
        if (state.CheckedLog.IsOpen())
            state.CheckedLog.Close();
        state.CheckedLog.Open(record_.recordLog);
        form_.Surfaces().topLine->SetText(HeadlessStep::kEarlierRecord);
        QCoreApplication::processEvents();
    }

    // The button's click: Next NIL_ (the log read into the list, the first
    // QSO after the record selected and scrolled into view), the likely
    // matches marked, the focus given to the list. Gives its seconds; with
    // `drawn`, the events the press left are handled too, which draws what
    // the press changed: the list's rows in view and its scroll bar, the top
    // line, the button.
    double Press(bool drawn)
    {
        const auto start = std::chrono::steady_clock::now();
        nextNil_->click();
        if (drawn)
            QCoreApplication::processEvents();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    TForm1& Form() { return form_; }
    windows::ListViewLines& List() { return *dynamic_cast<windows::ListViewLines*>(form_.Surfaces().logList); }
    // Paint events the list's rows have received.
    long RowPaints() const { return rows_->paints; }

    // What the operator must see after the press.
    void CheckShown()
    {
        QCoreApplication::processEvents();
        windows::ListViewLines& list = List();
        Require(list.Count() == int(record_.correspondentLines) && list.SelectedIndex() == record_.selected,
                "the window's record step selected another line");
        QListView* view = list.View();
        Require(qobject_cast<windows::FixedRowListView*>(view) != nullptr, "the log list lays out its rows");
        const QRect shown = view->visualRect(view->model()->index(record_.selected, 0));
        Require(view->viewport()->rect().contains(shown), "the selected line is not in view");
        Require(view->hasFocus(), "the log list does not have the focus");
        Require(list.Model()->IsLikelyMatch(record_.selected), "the match is not marked as a likely match");
    }

private:
    const bench::RecordFolder& record_;
    FolderSurfaces folder_;
    TForm1 form_;
    QPushButton* nextNil_;
    std::unique_ptr<PaintCount> rows_;
};

// (d) The operator's press on the main window, beside (b) in the same loop
// (counter "b", seconds). Not drawn: the handler alone. Drawn: then the
// events it left, so the window is drawn as the operator sees it. Cold: the
// correspondent's log is a new file at each press and the C library keeps
// no freed memory for the program (bench::ColdAllocator), as when a review
// shows another log at each press.
void PressNextNil(benchmark::State& st, bool drawn, bool cold)
{
    const bench::RecordFolder& f = Record(size_t(st.range(0)));
    if (cold)
        bench::ColdAllocator();
    HeadlessStep headless(f);
    MainWindowBench window(f);
    double headlessSeconds = 0;
    const long paintsBefore = window.RowPaints();
    for (auto _ : st) {
        if (cold)
            bench::RenewFiles({f.correspondentLog}, f.correspondentLog);
        headlessSeconds += headless.Step();
        if (cold)
            bench::RenewFiles({f.correspondentLog}, f.correspondentLog);
        window.Rewind();
        st.SetIterationTime(window.Press(drawn));
    }
    if (drawn)
        Require(window.RowPaints() - paintsBefore >= long(st.iterations()), "a press left the list's rows undrawn");
    st.counters["b"] = benchmark::Counter(headlessSeconds, benchmark::Counter::kAvgIterations);
    window.CheckShown();
}

void BM_PressNextNil(benchmark::State& st)
{
    PressNextNil(st, false, false);
}
BENCHMARK(BM_PressNextNil)->Arg(int(kRecordLines))->Unit(benchmark::kMicrosecond)->UseManualTime()
    ->Repetitions(3)->ReportAggregatesOnly(true);

void BM_PressNextNilDrawn(benchmark::State& st)
{
    PressNextNil(st, true, false);
}
BENCHMARK(BM_PressNextNilDrawn)->Arg(2000)->Arg(int(kRecordLines))->Arg(200000)->Unit(benchmark::kMicrosecond)
    ->UseManualTime()->Repetitions(3)->ReportAggregatesOnly(true);

// The likely-match marking alone, as the window does it in the press, right
// after the step has read and positioned the lines (so they are as fresh in
// the caches as they are then): one pass over the shown log's lines, the
// marks handed to the list (which draws the marked rows in view on its next
// paint). Beside (b) in the same loop, counter "b".
void BM_LikelyMatchMarking(benchmark::State& st)
{
    const bench::RecordFolder& f = Record(size_t(st.range(0)));
    HeadlessStep headless(f);
    MainWindowBench window(f);
    const review::ReviewState& state = window.Form().State();
    windows::LogListModel& model = *window.List().Model();
    double headlessSeconds = 0;
    size_t marked = 0;
    review::CheckedLogLines checked; // kept by the window across presses
    std::vector<char> buffer(platform::TextFileReader::kDefaultBufferSize);
    double readSeconds = 0;
    for (auto _ : st) {
        const auto readStart = std::chrono::steady_clock::now();
        Require(bench::CountLineEnds({f.correspondentLog}, buffer) == f.correspondentLines,
                "the plain read found another number of lines");
        readSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - readStart).count();
        headlessSeconds += headless.Step();
        window.Rewind();
        window.Press(false);
        Require(!review::ShownRecord(state).empty(), "no record is shown");
        model.SetLikelyMatches(std::vector<bool>{});
        const auto start = std::chrono::steady_clock::now();
        const review::LikelyMatches marks = review::MarkShownLikelyMatches(state, model.Lines(), checked);
        marked = marks.marks.size();
        model.SetLikelyMatches(marks);
        st.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    st.counters["b"] = benchmark::Counter(headlessSeconds, benchmark::Counter::kAvgIterations);
    st.counters["read"] = benchmark::Counter(readSeconds, benchmark::Counter::kAvgIterations);
    st.counters["marked"] = double(marked);
    window.CheckShown();
}
BENCHMARK(BM_LikelyMatchMarking)->Arg(int(kRecordLines))->Unit(benchmark::kMicrosecond)->UseManualTime()
    ->Repetitions(3)->ReportAggregatesOnly(true);

// Last: the cold allocator stays for the rest of the run.
void BM_PressNextNilDrawnCold(benchmark::State& st)
{
    PressNextNil(st, true, true);
}
BENCHMARK(BM_PressNextNilDrawnCold)->Arg(2000)->Arg(int(kRecordLines))->Arg(200000)->Unit(benchmark::kMicrosecond)
    ->UseManualTime()->Repetitions(3)->ReportAggregatesOnly(true);

// The window's cost over (b) at each log size, with the window drawn.
std::string WindowCostBySize(const bench::RecordingReporter& results)
{
    std::ostringstream out;
    for (const size_t lines : kGrowthLines) {
        const bench::Measured* drawn = results.Find("BM_PressNextNilDrawn/" + std::to_string(lines));
        if (!drawn || !drawn->counters.count("b"))
            return {};
        out << (lines == kGrowthLines[0] ? "" : " / ") << lines << " lines "
            << bench::FormatSeconds(drawn->seconds - drawn->counters.at("b"));
    }
    return out.str();
}

int PrintBudgets(const bench::RecordingReporter& results, const std::string& probe)
{
    bench::BudgetTable table;
    // A press is drawn by the next frame, whatever the log's size.
    const auto frame = [&](const std::string& name, const std::string& what) {
        if (const bench::Measured* figure = results.Find(name))
            table.AtMost(what, bench::FormatSeconds(figure->seconds), bench::FormatSeconds(kFrameSeconds) + " one frame",
                         figure->seconds / kFrameSeconds, 1.0);
        else
            table.Missing(what, "not run");
    };
    frame("BM_PressNextNil/20000", "(d) Next NIL_ press, 20,000 lines");
    for (const size_t lines : kGrowthLines) {
        const std::string size = std::to_string(lines);
        frame("BM_PressNextNilDrawnCold/" + size, "(d) the same, drawn, cold, " + size + " lines");
        frame("BM_PressNextNilDrawn/" + size, "(d) the same, drawn, warm, " + size + " lines");
    }
    if (const bench::Measured* m = results.Find("BM_LikelyMatchMarking/20000"); m && m->counters.count("read"))
        table.AtMost("(d) likely-match marking, 20,000 lines", bench::FormatSeconds(m->seconds),
                     bench::FormatSeconds(m->counters.at("read")) + " read()+count", m->seconds / m->counters.at("read"),
                     0.5);
    else
        table.Missing("(d) likely-match marking", "not run");

    // The memory budget: peak while shown <= idle peak + 3 x the file, put
    // as (peak - idle) / file <= 3.
    const bench::RecordFolder& f = Record(kRecordLines);
    const double fileKiB = double(f.correspondentBytes) / 1024.0;
    const long idle = bench::RunMemoryProbe(probe, {"idle"}).peakKiB;
    const long shown = bench::RunMemoryProbe(probe, {"show", f.folder},
                                             "lines " + std::to_string(f.correspondentLines) + " selected " +
                                                 std::to_string(f.selected) + "\n")
                           .peakKiB;
    table.AtMost("(e) memory, 20,000-line log shown",
                 "peak " + bench::FormatBytes(double(shown) * 1024.0),
                 "idle " + bench::FormatBytes(double(idle) * 1024.0) + " + file " +
                     bench::FormatBytes(double(f.correspondentBytes)),
                 double(shown - idle) / fileKiB, 3.0);
    const int misses = table.Print(std::cout);
    const std::string bySize = WindowCostBySize(results);
    if (!bySize.empty())
        std::cout << "(d) drawn, less (b), by log size: " << bySize << "\n";
    return misses;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string probe = bench::MemoryProbePath(argv[0]);
    return bench::RunWindowBenchmarks(
        argc, argv,
        [] {
            g_fixtures = std::make_unique<Fixtures>();
            for (const size_t lines : kGrowthLines) {
                const bench::RecordFolder& f = g_fixtures->records[lines] =
                    bench::MakeRecordFolder(g_fixtures->root / ("record" + std::to_string(lines)), lines);
                std::cout << "Record step: correspondent log of " << lines << " lines, "
                          << bench::FormatBytes(double(f.correspondentBytes)) << "\n";
            }
        },
        [&probe](const bench::RecordingReporter& reporter) {
            const int misses = PrintBudgets(reporter, probe);
            g_fixtures.reset();
            return misses;
        });
}
