// The window's figures: (d) the record step with the real log list (Qt,
// offscreen) beside the same step over the headless surfaces, and (e) the
// program's peak memory while a 20,000-line log is shown, measured in child
// processes (quellnor_memory_probe) beside the idle program.

#include "bench/budget_report.h"
#include "bench/contest_fixtures.h"

#include "Unit1.h"
#include "list_view_lines.h"

#include "support/headless_surfaces.h"
#include "support/temp_folder.h"
#include "platform/file_system.h"
#include "review/review.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListView>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr size_t kRecordLines = 20000;

struct Fixtures {
    testing_support::TempFolder root;
    bench::RecordFolder record;
};
std::unique_ptr<Fixtures> g_fixtures;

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

// The record step over the headless surfaces: figure (b) again, measured in
// this run beside (d).
void BM_RecordStep(benchmark::State& st)
{
    const bench::RecordFolder& f = g_fixtures->record;
    testing_support::HeadlessView view;
    view.ShowFolder(f.folder);
    review::ReviewState state;
    state.SourceDir = f.folder;
    state.FileIndex = view.fileList.Count();
    for (auto _ : st) {
        st.PauseTiming();
        if (state.CheckedLog.IsOpen())
            state.CheckedLog.Close();
        state.CheckedLog.Open(f.recordLog);
        st.ResumeTiming();
        review::FindNextNil(state, view.view);
    }
    Require(view.logList.SelectedIndex() == f.selected, "the headless record step selected another line");
}
BENCHMARK(BM_RecordStep)->Arg(int(kRecordLines))->Unit(benchmark::kMicrosecond)->UseRealTime()
    ->Repetitions(3)->ReportAggregatesOnly(true);

// (d) The same step on the main window: the log list (a list view over a
// model of the raw lines) filled, the selection set and scrolled into view.
// With `drawn` the events the step left are processed as well, so the
// window is drawn as the operator sees it after the press.
void RecordStepOnWindow(benchmark::State& st, bool drawn)
{
    const bench::RecordFolder& f = g_fixtures->record;
    FolderSurfaces folder(f.folder);
    TForm1 form;
    form.SetFolderSurfaces(&folder.pathText, &folder.directory, &folder.fileList);
    form.show();
    QCoreApplication::processEvents();
    review::ReviewState& state = form.State();
    const review::ViewSurfaces view = form.Surfaces();
    state.SourceDir = f.folder;
    state.FileIndex = folder.fileList.Count();
    for (auto _ : st) {
        st.PauseTiming();
        if (state.CheckedLog.IsOpen())
            state.CheckedLog.Close();
        state.CheckedLog.Open(f.recordLog);
        QCoreApplication::processEvents();
        st.ResumeTiming();
        review::FindNextNil(state, view);
        if (drawn)
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    auto* list = dynamic_cast<windows::ListViewLines*>(view.logList);
    Require(list != nullptr, "the main window's log list is not a list view");
    Require(list->Count() == int(f.correspondentLines) && list->SelectedIndex() == f.selected,
            "the window's record step selected another line");
    QListView* listView = list->View();
    const QRect shown = listView->visualRect(listView->model()->index(f.selected, 0));
    Require(listView->viewport()->rect().contains(shown.center()), "the selected line is not in view");
}

void BM_RecordStepQtList(benchmark::State& st)
{
    RecordStepOnWindow(st, false);
}
BENCHMARK(BM_RecordStepQtList)->Arg(int(kRecordLines))->Unit(benchmark::kMicrosecond)->UseRealTime()
    ->Repetitions(3)->ReportAggregatesOnly(true);

void BM_RecordStepQtListDrawn(benchmark::State& st)
{
    RecordStepOnWindow(st, true);
}
BENCHMARK(BM_RecordStepQtListDrawn)->Arg(int(kRecordLines))->Unit(benchmark::kMicrosecond)->UseRealTime()
    ->Repetitions(3)->ReportAggregatesOnly(true);

// Runs the memory probe and gives its peak resident memory in KiB.
long ProbePeakKiB(const std::string& probe, const std::vector<std::string>& args, const std::string& expect = {})
{
    int out[2];
    if (::pipe(out) != 0)
        throw std::runtime_error("pipe failed");
    std::vector<std::string> all = {probe};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, probe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        throw std::runtime_error("cannot start " + probe);
    }
    std::string text;
    char chunk[4096];
    for (ssize_t got; (got = ::read(out[0], chunk, sizeof chunk)) > 0;)
        text.append(chunk, size_t(got));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the memory probe failed: " + text);
    if (!expect.empty() && text.find(expect) == std::string::npos)
        throw std::runtime_error("the memory probe did not show the log (" + expect + "): " + text);
    const auto at = text.find("VmHWM ");
    if (at == std::string::npos)
        throw std::runtime_error("the memory probe gave no peak: " + text);
    return std::strtol(text.c_str() + at + 6, nullptr, 10);
}

std::string ProbePath(const char* argv0)
{
    std::string self = argv0;
    const auto slash = self.find_last_of('/');
    return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/quellnor_memory_probe";
}

int PrintBudgets(const bench::RecordingReporter& results, const std::string& probe)
{
    bench::BudgetTable table;
    const bench::Measured* headless = results.Find("BM_RecordStep/20000");
    const bench::Measured* qt = results.Find("BM_RecordStepQtList/20000");
    const bench::Measured* drawn = results.Find("BM_RecordStepQtListDrawn/20000");
    if (headless && qt)
        table.AtMost("(d) Qt log list, 20,000 lines", bench::FormatSeconds(qt->seconds),
                     bench::FormatSeconds(headless->seconds) + " (b) headless", qt->seconds / headless->seconds, 1.5);
    else
        table.Missing("(d) Qt log list", "not run");
    if (headless && drawn)
        table.AtMost("(d) the same, window drawn", bench::FormatSeconds(drawn->seconds),
                     bench::FormatSeconds(headless->seconds) + " (b) headless", drawn->seconds / headless->seconds,
                     1.5);
    else
        table.Missing("(d) the same, window drawn", "not run");

    // The memory budget: peak while shown <= idle peak + 3 x the file, put
    // as (peak - idle) / file <= 3.
    const bench::RecordFolder& f = g_fixtures->record;
    const double fileKiB = double(f.correspondentBytes) / 1024.0;
    const long idle = ProbePeakKiB(probe, {"idle"});
    const long shown = ProbePeakKiB(probe, {"show", f.folder},
                                    "lines " + std::to_string(f.correspondentLines) + " selected " +
                                        std::to_string(f.selected) + "\n");
    table.AtMost("(e) memory, 20,000-line log shown",
                 "peak " + bench::FormatBytes(double(shown) * 1024.0),
                 "idle " + bench::FormatBytes(double(idle) * 1024.0) + " + file " +
                     bench::FormatBytes(double(f.correspondentBytes)),
                 double(shown - idle) / fileKiB, 3.0);
    return table.Print(std::cout);
}

} // namespace

int main(int argc, char** argv)
{
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QApplication application(argc, argv);
    try {
        g_fixtures = std::make_unique<Fixtures>();
        g_fixtures->record = bench::MakeRecordFolder(g_fixtures->root / "record", kRecordLines);
        std::cout << "Record step: correspondent log of " << kRecordLines << " lines, "
                  << bench::FormatBytes(double(g_fixtures->record.correspondentBytes)) << "\n";
        bench::RecordingReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
        const int misses = PrintBudgets(reporter, ProbePath(argv[0]));
        g_fixtures.reset();
        return misses == 0 ? 0 : 2;
    } catch (const std::exception& e) {
        std::cerr << "benchmark failed: " << e.what() << "\n";
        return 1;
    }
}
