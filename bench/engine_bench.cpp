// The engine's figures beside their limits: (a) the walk, (b) the record
// step, (c) Change, (f) the record step's growth with the log's length.
// Run over the headless view surfaces, so that only the engine is measured.

#include "bench/budget_report.h"
#include "bench/contest_fixtures.h"
#include "bench/plain_io.h"

#include "support/headless_surfaces.h"
#include "support/temp_folder.h"
#include "review/likely_match.h"
#include "review/review.h"
#include "tools/cabrillo_log.h"

#include <benchmark/benchmark.h>

#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>

namespace {

using testing_support::HeadlessView;

constexpr int kScanLogs = 500;
constexpr int kScanQsos = 2000;
constexpr size_t kRecordLines = 20000;
constexpr size_t kGrowthLines[] = {2000, 20000, 200000};

struct Fixtures {
    testing_support::TempFolder root;
    bench::ScanFolder scan;
    std::map<size_t, bench::RecordFolder> records;
};

std::unique_ptr<Fixtures> g_fixtures;

void MakeFixtures()
{
    g_fixtures = std::make_unique<Fixtures>();
    g_fixtures->scan = bench::MakeScanFolder(g_fixtures->root / "scan", kScanLogs, kScanQsos);
    for (size_t lines : kGrowthLines)
        g_fixtures->records[lines] = bench::MakeRecordFolder(g_fixtures->root / ("record-" + std::to_string(lines)), lines);
}

Fixtures& TheFixtures()
{
    return *g_fixtures;
}

void Require(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(what);
}

// (a) The walk: Start over a folder with no NIL record reads every log to
// its end and reports completion. The top line holds a record from before,
// as it does in a run, so the walk goes on from log to log in one press.
void BM_Walk(benchmark::State& st)
{
    const bench::ScanFolder& scan = TheFixtures().scan;
    HeadlessView view;
    view.ShowFolder(scan.folder);
    review::ReviewState state;
    for (auto _ : st) {
        view.topLine.SetText("QSO: a record shown before");
        view.messages.shown.clear();
        review::Start(state, view.view);
        benchmark::DoNotOptimize(state.CurrentLine.data());
    }
    Require(view.messages.shown.size() == 1 && view.messages.shown[0].text == review::kAllFilesChecked,
            "the walk did not end with its completion report");
    st.counters["lines/s"] = benchmark::Counter(double(scan.lines), benchmark::Counter::kIsIterationInvariantRate);
    st.counters["bytes/s"] = benchmark::Counter(double(scan.bytes), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Walk)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);

// The limit of (a): the same files read with read() into a buffer of the
// reader's size, line ends found with memchr.
void BM_WalkLimit(benchmark::State& st)
{
    const bench::ScanFolder& scan = TheFixtures().scan;
    std::vector<char> buffer(256 * 1024);
    size_t ends = 0;
    for (auto _ : st) {
        ends = bench::CountLineEnds(scan.logs, buffer);
        benchmark::DoNotOptimize(ends);
    }
    Require(ends == scan.lines, "the plain read found another number of lines");
    st.counters["lines/s"] = benchmark::Counter(double(scan.lines), benchmark::Counter::kIsIterationInvariantRate);
    st.counters["bytes/s"] = benchmark::Counter(double(scan.bytes), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_WalkLimit)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);

// (b) and (f) The record step: one FindNextNil from just before the record
// to the correspondent log loaded, positioned and selected.
void BM_RecordStep(benchmark::State& st)
{
    const bench::RecordFolder& f = TheFixtures().records.at(size_t(st.range(0)));
    HeadlessView view;
    view.ShowFolder(f.folder);
    review::ReviewState state;
    state.SourceDir = f.folder;
    state.FileIndex = view.fileList.Count(); // the checked log is the last one
    for (auto _ : st) {
        st.PauseTiming();
        if (state.CheckedLog.IsOpen())
            state.CheckedLog.Close();
        state.CheckedLog.Open(f.recordLog);
        st.ResumeTiming();
        review::FindNextNil(state, view.view);
    }
    Require(view.logList.Count() == int(f.correspondentLines) && view.logList.SelectedIndex() == f.selected,
            "the record step did not show the correspondent log at the expected line");
    st.counters["lines"] = double(f.correspondentLines);
    st.counters["lines/s"] =
        benchmark::Counter(double(f.correspondentLines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RecordStep)
    ->Arg(2000)->Arg(20000)->Arg(200000)
    ->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);

// The likely-match marking of (b)'s record over the log it showed: the
// clock offset from the checked log (read once, as the window keeps it) and
// one pass over the lines.
void BM_LikelyMatchMarking(benchmark::State& st)
{
    const bench::RecordFolder& f = TheFixtures().records.at(size_t(st.range(0)));
    HeadlessView view;
    view.ShowFolder(f.folder);
    review::ReviewState state;
    state.SourceDir = f.folder;
    state.FileIndex = view.fileList.Count();
    state.CheckedLog.Open(f.recordLog);
    review::FindNextNil(state, view.view);
    const review::LineSequence& lines = view.logList.Lines();
    review::CheckedLogLines checked;
    size_t marked = 0;
    for (auto _ : st) {
        const review::LikelyMatches marks = review::MarkShownLikelyMatches(state, lines, checked);
        marked = marks.marks.size();
        benchmark::DoNotOptimize(marks.marks.data());
    }
    Require(marked >= 1, "the match was not marked");
    st.counters["marked"] = double(marked);
}
BENCHMARK(BM_LikelyMatchMarking)
    ->Arg(20000)
    ->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);

// The limit of (b): the correspondent log alone read into one buffer and
// split into one string per line.
void BM_ReadAndSplit(benchmark::State& st)
{
    const bench::RecordFolder& f = TheFixtures().records.at(size_t(st.range(0)));
    size_t lines = 0;
    for (auto _ : st) {
        std::vector<std::string> split = bench::ReadAndSplit(f.correspondentLog);
        lines = split.size();
        benchmark::DoNotOptimize(split.data());
    }
    Require(lines == f.correspondentLines, "the plain split found another number of lines");
    st.counters["lines/s"] =
        benchmark::Counter(double(f.correspondentLines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReadAndSplit)
    ->Arg(20000)
    ->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);

// (c) Change on the match in the 20,000-line log: the log rewritten
// (temporary file, fsync, rename, folder fsync), the missed list of the
// busted call read, and deleted as its only entry goes.
void BM_Change(benchmark::State& st)
{
    const bench::RecordFolder& f = TheFixtures().records.at(kRecordLines);
    HeadlessView view;
    view.ShowFolder(f.folder);
    review::ReviewState state;
    state.SourceDir = f.folder;
    state.FileIndex = view.fileList.Count();
    state.CheckedLog.Open(f.recordLog);
    review::FindNextNil(state, view.view);
    state.CheckedLog.Close(); // as at the end of the log: the file may be written
    Require(view.logList.SelectedIndex() == f.selected, "no QSO selected for the Change");
    for (auto _ : st) {
        st.PauseTiming();
        contest::WriteCrLfFile(f.missedList, f.missedEntries);
        st.ResumeTiming();
        review::ChangeDescription(state, view.view);
    }
    Require(view.messages.shown.empty(), "the Change showed a message");
    Require(!testing_support::PathExists(f.missedList), "the Change left the emptied missed list");
}
BENCHMARK(BM_Change)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);

// The limit of (c): the bytes the Change writes, written to a new file with
// the same flush policy.
void BM_ChangeLimit(benchmark::State& st)
{
    const bench::RecordFolder& f = TheFixtures().records.at(kRecordLines);
    std::vector<std::string> lines = bench::ReadAndSplit(f.correspondentLog);
    const std::string logBytes = bench::JoinCrLf(lines);
    const std::string logCopy = f.folder + "/limit-log.txt";
    for (auto _ : st)
        bench::WriteSynced(logCopy, logBytes);
}
BENCHMARK(BM_ChangeLimit)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);

int PrintBudgets(const bench::RecordingReporter& results)
{
    bench::BudgetTable table;
    auto both = [&](const char* figure, const char* limit) {
        return std::pair(results.Find(figure), results.Find(limit));
    };

    if (auto [walk, limit] = both("BM_Walk", "BM_WalkLimit"); walk && limit) {
        const double a = walk->counters.at("lines/s"), b = limit->counters.at("lines/s");
        table.AtLeast("(a) walk, 500 logs x 2,000 QSOs", bench::FormatRate(a, "lines"),
                      bench::FormatRate(b, "lines") + " read()", a / b, 0.5);
    } else {
        table.Missing("(a) walk", "not run");
    }

    if (auto [step, limit] = both("BM_RecordStep/20000", "BM_ReadAndSplit/20000"); step && limit) {
        table.AtMost("(b) record step, 20,000 lines", bench::FormatSeconds(step->seconds),
                     bench::FormatSeconds(limit->seconds) + " read+split", step->seconds / limit->seconds, 2.0);
    } else {
        table.Missing("(b) record step", "not run");
    }

    if (auto [marking, step] = both("BM_LikelyMatchMarking/20000", "BM_RecordStep/20000"); marking && step) {
        table.AtMost("(g) likely-match marking, share of (b)", bench::FormatSeconds(marking->seconds),
                     bench::FormatSeconds(step->seconds) + " (b)", marking->seconds / step->seconds, 0.15);
    } else {
        table.Missing("(g) likely-match marking", "not run");
    }

    if (auto [change, limit] = both("BM_Change", "BM_ChangeLimit"); change && limit) {
        table.AtMost("(c) Change, 20,000 lines", bench::FormatSeconds(change->seconds),
                     bench::FormatSeconds(limit->seconds) + " write+fsync+rename", change->seconds / limit->seconds,
                     1.5);
    } else {
        table.Missing("(c) Change", "not run");
    }

    double lowest = 0, highest = 0;
    std::string perLine;
    bool all = true;
    for (size_t lines : kGrowthLines) {
        const bench::Measured* m = results.Find("BM_RecordStep/" + std::to_string(lines));
        if (!m) {
            all = false;
            continue;
        }
        const double t = m->seconds / double(lines);
        lowest = lowest == 0 ? t : std::min(lowest, t);
        highest = std::max(highest, t);
        perLine += (perLine.empty() ? "" : " / ") + bench::FormatSeconds(t);
    }
    if (all)
        table.AtMost("(f) growth, per line at 2k/20k/200k", perLine, "flattest " + bench::FormatSeconds(lowest),
                     highest / lowest, 1.5);
    else
        table.Missing("(f) growth", "not every size run");

    return table.Print(std::cout);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        std::cout << "Writing the contest folders..." << std::endl;
        MakeFixtures();
        const Fixtures& f = TheFixtures();
        std::cout << "  walk: " << f.scan.logs.size() << " logs, " << f.scan.lines << " lines, "
                  << bench::FormatBytes(double(f.scan.bytes)) << "\n";
        for (const auto& [lines, record] : f.records)
            std::cout << "  record step: correspondent log of " << lines << " lines, "
                      << bench::FormatBytes(double(record.correspondentBytes)) << "\n";
        bench::RecordingReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
        const int misses = PrintBudgets(reporter);
        g_fixtures.reset();
        return misses == 0 ? 0 : 2;
    } catch (const std::exception& e) {
        std::cerr << "benchmark failed: " << e.what() << "\n";
        return 1;
    }
}
