// The engine's figures beside their limits: (a) the walk, (b) the record
// step, (c) Change, (f) the record step's growth with the log's length.
// Run over the headless view surfaces, so that only the engine is measured.

#include "bench/budget_report.h"
#include "bench/contest_fixtures.h"
#include "bench/plain_io.h"

#include "support/headless_surfaces.h"
#include "support/temp_folder.h"
#include "review/journaled_review.h"
#include "review/likely_match.h"
#include "review/review.h"
#include "platform/file_system.h"
#include "platform/io_error.h"
#include "tools/cabrillo_log.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <ctime>
#include <fcntl.h>
#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing_support::HeadlessView;

constexpr int kScanLogs = 500;
constexpr int kScanQsos = 2000;
constexpr size_t kRecordLines = 20000;
constexpr size_t kGrowthLines[] = {2000, 20000, 200000};
constexpr size_t kJournalRows = 10000;

struct Fixtures {
    testing_support::TempFolder root;
    bench::ScanFolder scan;
    std::map<size_t, bench::RecordFolder> records;
};

std::unique_ptr<Fixtures> g_fixtures;

// A row of the journal as a Change of `line` writes it.
review::JournalRow ChangeRow(const std::string& line, size_t n)
{
    review::JournalRow row;
    row.time = "2024-08-03T15:08:00Z";
    row.operatorName = "adjudicator";
    row.host = "desk1";
    row.event = std::string(review::kEventChange);
    row.change = "4242-2024-08-03T15:08:00Z-" + std::to_string(n);
    row.log = "q1aa.cbr";
    row.line = 1000 + n;
    row.record = "QSO:  3510 CW 2024-08-03 1508 Q1AA          599 001  Q2BB          599 010  ###  NIL_";
    row.correspondent = "q2bb.cbr";
    row.changedLine = 2000 + n;
    row.before = line;
    row.after = line.substr(0, line.find("### ")) + "###  CALL";
    row.code = "CALL";
    row.missed = "missed/q1ab.err";
    row.missedOutcome = std::string(review::kMissedListErased);
    row.result = std::string(review::kResultDone);
    return row;
}

std::string ChangeRowOf(const std::string& line)
{
    return review::FormatJournalRow(ChangeRow(line, 1));
}

// A journal of `rows` rows in the scan folder, of the records of its logs:
// Changes (begun and done) and passes, as a long review leaves them.
void WriteJournal(const bench::ScanFolder& scan, size_t rows)
{
    std::string bytes = review::JournalHeader();
    for (size_t n = 0; n < rows; ++n) {
        review::JournalRow row = ChangeRow("QSO:  7010 CW 2024-08-03 1508 Q2BB          599 010  Q1AB          599 001  ###  ????", n / 5 * 2 + n % 5 / 2);
        row.log = scan.logs[n % scan.logs.size()].substr(scan.folder.size() + 1);
        // In fives: two Changes (begun, done) and a pass.
        if (n % 5 == 4) {
            row.event = std::string(review::kEventPassed);
            row.change.clear();
            row.correspondent.clear();
            row.changedLine = 0;
            row.before.clear();
            row.after.clear();
            row.code.clear();
            row.missed.clear();
            row.missedOutcome.clear();
            row.result.clear();
        } else if (n % 5 % 2 == 0) {
            row.result = std::string(review::kResultBegun);
            row.missedOutcome.clear();
        }
        bytes += review::FormatJournalRow(row);
    }
    bench::WriteSynced(review::JournalPath(scan.folder), bytes);
}

void MakeFixtures()
{
    g_fixtures = std::make_unique<Fixtures>();
    g_fixtures->scan = bench::MakeScanFolder(g_fixtures->root / "scan", kScanLogs, kScanQsos);
    WriteJournal(g_fixtures->scan, kJournalRows);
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
// The folder holds a journal of 10,000 rows, which Start reads first.
void BM_Walk(benchmark::State& st)
{
    const bench::ScanFolder& scan = TheFixtures().scan;
    HeadlessView view;
    view.ShowFolder(scan.folder);
    review::ReviewState state;
    review::JournaledReview journaled;
    for (auto _ : st) {
        view.topLine.SetText("QSO: a record shown before");
        view.messages.shown.clear();
        journaled.Start(state, view.view);
        benchmark::DoNotOptimize(state.CurrentLine.data());
    }
    Require(journaled.Book().RecordCount() > 0, "the journal was not read");
    Require(view.messages.shown.size() == 1 && view.messages.shown[0].text == review::kAllFilesChecked,
            "the walk did not end with its completion report");
    st.counters["lines/s"] = benchmark::Counter(double(scan.lines), benchmark::Counter::kIsIterationInvariantRate);
    st.counters["bytes/s"] = benchmark::Counter(double(scan.bytes), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Walk)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);

// The limit of (a): the same files read with read() into a buffer of the
// reader's size, line ends found with memchr (and their count checked); its
// wall time. (h) takes it in the learning's own loop just before each
// learning, so that both meet the machine as it is then: its speed moves
// by more than the budget's margin from one minute to the next.
double PlainReadSeconds(const bench::ScanFolder& scan)
{
    static std::vector<char> buffer(256 * 1024);
    const auto begun = std::chrono::steady_clock::now();
    const size_t ends = bench::CountLineEnds(scan.logs, buffer);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    Require(ends == scan.lines, "the plain read found another number of lines");
    return seconds;
}

// (a)'s limit as a figure; `cold`, for the cold figures: every log written
// anew and settled on disk before each read, as before each cold learning.
void WalkLimit(benchmark::State& st, bool cold)
{
    const bench::ScanFolder& scan = TheFixtures().scan;
    for (auto _ : st) {
        if (cold) {
            st.PauseTiming();
            bench::RenewFiles(scan.logs, scan.folder);
            st.ResumeTiming();
        }
        benchmark::DoNotOptimize(PlainReadSeconds(scan));
    }
    st.counters["lines/s"] = benchmark::Counter(double(scan.lines), benchmark::Counter::kIsIterationInvariantRate);
    st.counters["bytes/s"] = benchmark::Counter(double(scan.bytes), benchmark::Counter::kIsIterationInvariantRate);
}
void BM_WalkLimit(benchmark::State& st) { WalkLimit(st, false); }
BENCHMARK(BM_WalkLimit)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);
void BM_WalkLimitCold(benchmark::State& st) { WalkLimit(st, true); }
BENCHMARK(BM_WalkLimitCold)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);

// (a) cold: the walk alone (no journal), every log a file renewed and
// settled on disk before each walk, as a review meets logs written long
// before; beside BM_WalkLimitCold.
void BM_WalkCold(benchmark::State& st)
{
    const bench::ScanFolder& scan = TheFixtures().scan;
    HeadlessView view;
    view.ShowFolder(scan.folder);
    review::ReviewState state;
    for (auto _ : st) {
        st.PauseTiming();
        bench::RenewFiles(scan.logs, scan.folder);
        view.topLine.SetText("QSO: a record shown before");
        view.messages.shown.clear();
        st.ResumeTiming();
        review::Start(state, view.view);
        benchmark::DoNotOptimize(state.CurrentLine.data());
    }
    Require(view.messages.shown.size() == 1 && view.messages.shown[0].text == review::kAllFilesChecked,
            "the walk did not end with its completion report");
    st.counters["lines/s"] = benchmark::Counter(double(scan.lines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_WalkCold)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);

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
    // The folder's clocks are learnt once a review, at the first record's
    // marks: measured on their own below, not here.
    review::MarkShownLikelyMatches(state, lines, checked);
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

// The limit of (g): the correspondent log read with read() and its lines
// counted.
void BM_PlainReadAndCount(benchmark::State& st)
{
    const bench::RecordFolder& f = TheFixtures().records.at(size_t(st.range(0)));
    std::vector<char> buffer(256 * 1024);
    const std::vector<std::string> paths = {f.correspondentLog};
    size_t ends = 0;
    for (auto _ : st) {
        ends = bench::CountLineEnds(paths, buffer);
        benchmark::DoNotOptimize(ends);
    }
    Require(ends + 1 >= f.correspondentLines, "the plain read found fewer lines");
}
BENCHMARK(BM_PlainReadAndCount)
    ->Arg(20000)
    ->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);

// What the process spent so far on all its threads: CPU time and minor
// page faults (memory the kernel hands out fresh, each page cleared). A
// learning's share of them moves less than its time with the load that
// other work puts on the machine.
struct ProcessSpent {
    double cpuMs = 0, faults = 0;
    static ProcessSpent Now()
    {
        rusage u{};
        ::getrusage(RUSAGE_SELF, &u);
        auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
        return {ms(u.ru_utime) + ms(u.ru_stime), double(u.ru_minflt)};
    }
    ProcessSpent& operator+=(const ProcessSpent& o)
    {
        cpuMs += o.cpuMs;
        faults += o.faults;
        return *this;
    }
    ProcessSpent operator-(const ProcessSpent& o) const { return {cpuMs - o.cpuMs, faults - o.faults}; }
    // As counters, a learning's: "cpu_ms" of all threads, "faults".
    void Count(benchmark::State& st) const
    {
        st.counters["cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
        st.counters["faults"] = benchmark::Counter(faults, benchmark::Counter::kAvgIterations);
    }
};

// (h) The folder's clocks learnt over the walk's folder, 500 logs: one
// pass over every log; its limit is (a)'s plain read of the same files.
// The argument is the count of threads: 0 as the program chooses it, 2 as
// on a machine of two cores.
void BM_LearnFolderClocks(benchmark::State& st)
{
    const bench::ScanFolder& scan = TheFixtures().scan;
    unsigned threads = 0;
    ProcessSpent spent;
    double read = 0;
    for (auto _ : st) {
        st.PauseTiming();
        read += PlainReadSeconds(scan);
        st.ResumeTiming();
        const ProcessSpent before = ProcessSpent::Now();
        review::FolderClocks clocks;
        clocks.Learn(scan.folder, review::FolderClocks::kPieceSize, unsigned(st.range(0)));
        int logged = clocks.Logged("Q1AA");
        benchmark::DoNotOptimize(logged);
        threads = clocks.Threads();
        spent += ProcessSpent::Now() - before;
    }
    st.counters["lines/s"] = benchmark::Counter(double(scan.lines), benchmark::Counter::kIsIterationInvariantRate);
    st.counters["threads"] = double(threads);
    st.counters["read"] = benchmark::Counter(read, benchmark::Counter::kAvgIterations);
    spent.Count(st);
}
BENCHMARK(BM_LearnFolderClocks)
    ->Arg(0)->Arg(2)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);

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

// The limit of (g) and (f): the correspondent log read with read() and its
// line ends counted; `cold`, for (f): the log renewed and settled before
// each read, as before each cold step.
void ReadAndCount(benchmark::State& st, bool cold)
{
    const bench::RecordFolder& f = TheFixtures().records.at(size_t(st.range(0)));
    std::vector<char> buffer(256 * 1024);
    size_t ends = 0;
    for (auto _ : st) {
        if (cold) {
            st.PauseTiming();
            bench::RenewFiles({f.correspondentLog}, f.correspondentLog);
            st.ResumeTiming();
        }
        ends = bench::CountLineEnds({f.correspondentLog}, buffer);
        benchmark::DoNotOptimize(ends);
    }
    Require(ends == f.correspondentLines, "the plain read found another number of lines");
}
void BM_ReadAndCount(benchmark::State& st) { ReadAndCount(st, false); }
BENCHMARK(BM_ReadAndCount)
    ->Arg(2000)->Arg(20000)->Arg(200000)
    ->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);
void BM_ReadAndCountCold(benchmark::State& st) { ReadAndCount(st, true); }
BENCHMARK(BM_ReadAndCountCold)
    ->Arg(2000)->Arg(20000)->Arg(200000)
    ->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);

// (c) Change on the match in the 20,000-line log, as the window makes it:
// its begun row appended to the journal and flushed, the log rewritten
// (temporary file, fsync, rename, folder fsync) with its undo copy kept, the
// missed list of the busted call read, and deleted as its only entry goes,
// then the end row appended and flushed.
void BM_Change(benchmark::State& st)
{
    const bench::RecordFolder& f = TheFixtures().records.at(kRecordLines);
    HeadlessView view;
    view.ShowFolder(f.folder);
    review::ReviewState state;
    review::JournaledReview journaled;
    state.SourceDir = f.folder;
    state.FileIndex = view.fileList.Count();
    state.CheckedLog.Open(f.recordLog);
    journaled.NextNil(state, view.view);
    state.CheckedLog.Close(); // as at the end of the log: the file may be written
    Require(view.logList.SelectedIndex() == f.selected, "no QSO selected for the Change");
    Require(journaled.Shown().has_value(), "no record shown");
    for (auto _ : st) {
        st.PauseTiming();
        contest::WriteCrLfFile(f.missedList, f.missedEntries);
        journaled.ForgetUndo();
        st.ResumeTiming();
        journaled.Change(state, view.view);
    }
    Require(view.messages.shown.empty(), "the Change showed a message");
    Require(!testing_support::PathExists(f.missedList), "the Change left the emptied missed list");
    Require(review::ReadJournal(f.folder).rows.size() == 2 * size_t(st.iterations()), "the Change did not journal");
    ::unlink(review::JournalPath(f.folder).c_str());
}
BENCHMARK(BM_Change)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);

// The limit of (c): the bytes the Change writes, written to a new file with
// the same flush policy, and its two rows of the journal (begun, then done)
// each appended and flushed, as the Change must flush the first before it
// touches the log.
void BM_ChangeLimit(benchmark::State& st)
{
    const bench::RecordFolder& f = TheFixtures().records.at(kRecordLines);
    std::vector<std::string> lines = bench::ReadAndSplit(f.correspondentLog);
    const std::string logBytes = bench::JoinCrLf(lines);
    const std::string logCopy = f.folder + "/limit-log.txt";
    const std::string journalCopy = f.folder + "/limit-journal.csv";
    const std::string row = ChangeRowOf(lines[size_t(f.selected)]);
    for (auto _ : st) {
        bench::AppendSynced(journalCopy, row);
        bench::WriteSynced(logCopy, logBytes);
        bench::AppendSynced(journalCopy, row);
    }
}
BENCHMARK(BM_ChangeLimit)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);

// (b) and (f) cold, last (the C library keeps no freed memory from then
// on): the correspondent log is a new file at each step, as a review shows
// another log at each record.
void BM_RecordStepCold(benchmark::State& st)
{
    const bench::RecordFolder& f = TheFixtures().records.at(size_t(st.range(0)));
    bench::ColdAllocator();
    HeadlessView view;
    view.ShowFolder(f.folder);
    review::ReviewState state;
    state.SourceDir = f.folder;
    state.FileIndex = view.fileList.Count();
    for (auto _ : st) {
        st.PauseTiming();
        if (state.CheckedLog.IsOpen())
            state.CheckedLog.Close();
        state.CheckedLog.Open(f.recordLog);
        bench::RenewFiles({f.correspondentLog}, f.correspondentLog);
        st.ResumeTiming();
        review::FindNextNil(state, view.view);
    }
    Require(view.logList.Count() == int(f.correspondentLines) && view.logList.SelectedIndex() == f.selected,
            "the record step did not show the correspondent log at the expected line");
}
BENCHMARK(BM_RecordStepCold)
    ->Arg(2000)->Arg(20000)->Arg(200000)
    ->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);

// (h) cold, as the operator meets it at the first record of a review:
// every log of the folder a file never read before (written anew before
// each learning), the C library's memory fresh from the kernel.
void BM_LearnFolderClocksCold(benchmark::State& st)
{
    const bench::ScanFolder& scan = TheFixtures().scan;
    bench::ColdAllocator();
    int logged = 0;
    unsigned threads = 0;
    ProcessSpent spent;
    double read = 0;
    for (auto _ : st) {
        st.PauseTiming();
        bench::RenewFiles(scan.logs, scan.folder);
        read += PlainReadSeconds(scan);
        bench::RenewFiles(scan.logs, scan.folder);
        st.ResumeTiming();
        const ProcessSpent before = ProcessSpent::Now();
        {
            review::FolderClocks clocks;
            clocks.Learn(scan.folder, review::FolderClocks::kPieceSize, unsigned(st.range(0)));
            logged = clocks.Logged("Q1AA");
            benchmark::DoNotOptimize(logged);
            threads = clocks.Threads();
        }
        spent += ProcessSpent::Now() - before;
    }
    Require(logged > 0, "the folder's clocks counted no QSO with Q1AA");
    st.counters["lines/s"] = benchmark::Counter(double(scan.lines), benchmark::Counter::kIsIterationInvariantRate);
    st.counters["threads"] = double(threads);
    st.counters["read"] = benchmark::Counter(read, benchmark::Counter::kAvgIterations);
    spent.Count(st);
}
BENCHMARK(BM_LearnFolderClocksCold)
    ->Arg(0)->Arg(2)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);

// Records whose stations sent no log, in a folder of 7,500 logs: each
// record's step looks the correspondent up (".cbr", then ".log", ignoring
// letter case), finds nothing and reports "File not found". Beside it the
// same lookups by the plain functions, which scan the folder per name, and
// the kernel's own answer, an lstat of the two names as written.
constexpr int kFolderLogs = 7500;
constexpr int kAbsentRecords = 200;

struct AbsentFolder {
    std::string folder;
    std::string recordLog;
    std::vector<std::string> calls; // file-name form
};

const AbsentFolder& TheAbsentFolder()
{
    static const AbsentFolder f = [] {
        AbsentFolder a;
        a.folder = TheFixtures().root / "absent";
        Require(::mkdir(a.folder.c_str(), 0755) == 0, "cannot make the folder");
        const auto write = [](const std::string& path, const std::string& bytes) {
            std::ofstream out(path, std::ios::binary);
            out << bytes;
            Require(bool(out), "cannot write a log");
        };
        for (int n = 0; n < kFolderLogs; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "/q%04dab.cbr", n);
            write(a.folder + name, "START-OF-LOG: 3.0\r\nEND-OF-LOG:\r\n");
        }
        std::string bytes = "START-OF-LOG: 3.0\r\n";
        for (int n = 0; n < kAbsentRecords; ++n) {
            char call[16];
            std::snprintf(call, sizeof call, "ZZ%03d", n);
            a.calls.push_back("zz" + std::string(call + 2));
            bytes += "QSO:  3510 CW 2024-08-03 1508 Q1AA          599 001  " + std::string(call) +
                     "         599 010  ###  NIL_\r\n";
        }
        bytes += "END-OF-LOG:\r\n";
        a.recordLog = a.folder + "/a0000.cbr";
        write(a.recordLog, bytes);
        // An hour old, as the folder of a review under way.
        const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
        Require(::utimensat(AT_FDCWD, a.folder.c_str(), times, 0) == 0, "cannot set the folder's time");
        return a;
    }();
    return f;
}

void BM_AbsentLogStep(benchmark::State& st)
{
    const AbsentFolder& f = TheAbsentFolder();
    HeadlessView view;
    view.ShowFolder(f.folder);
    review::ReviewState state;
    state.SourceDir = f.folder;
    state.FileIndex = view.fileList.Count();
    int missing = 0;
    for (auto _ : st) {
        st.PauseTiming();
        if (state.CheckedLog.IsOpen())
            state.CheckedLog.Close();
        state.CheckedLog.Open(f.recordLog);
        st.ResumeTiming();
        for (int n = 0; n < kAbsentRecords; ++n) {
            try {
                review::FindNextNil(state, view.view);
            } catch (const platform::IoError& e) {
                missing += e.code() == platform::kFileNotFound;
            }
        }
    }
    Require(missing == int(st.iterations()) * kAbsentRecords, "a record's step did not report the missing log");
    st.counters["per record"] = benchmark::Counter(double(kAbsentRecords), benchmark::Counter::kIsIterationInvariantRate |
                                                                          benchmark::Counter::kInvert);
    st.counters["listings"] = double(state.LogNames.Listings());
}
BENCHMARK(BM_AbsentLogStep)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);

// The lookups as each record made them before: a scan of the folder per
// name not there as written.
void BM_AbsentLogPlainLookup(benchmark::State& st)
{
    const AbsentFolder& f = TheAbsentFolder();
    for (auto _ : st)
        for (const std::string& call : f.calls) {
            benchmark::DoNotOptimize(platform::FindFile(platform::JoinPath(f.folder, call + ".cbr")));
            benchmark::DoNotOptimize(platform::ResolvePath(platform::JoinPath(f.folder, call + ".log")));
        }
    st.counters["per record"] = benchmark::Counter(double(kAbsentRecords), benchmark::Counter::kIsIterationInvariantRate |
                                                                          benchmark::Counter::kInvert);
}
BENCHMARK(BM_AbsentLogPlainLookup)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);

void BM_AbsentLogLstat(benchmark::State& st)
{
    const AbsentFolder& f = TheAbsentFolder();
    struct stat info {};
    for (auto _ : st)
        for (const std::string& call : f.calls) {
            benchmark::DoNotOptimize(::lstat(platform::JoinPath(f.folder, call + ".cbr").c_str(), &info));
            benchmark::DoNotOptimize(::lstat(platform::JoinPath(f.folder, call + ".log").c_str(), &info));
        }
    st.counters["per record"] = benchmark::Counter(double(kAbsentRecords), benchmark::Counter::kIsIterationInvariantRate |
                                                                          benchmark::Counter::kInvert);
}
BENCHMARK(BM_AbsentLogLstat)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);

// "3.21 x".
std::string Times(double ratio)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f x", ratio);
    return text;
}

int PrintBudgets(const bench::RecordingReporter& results)
{
    bench::BudgetTable table;
    auto both = [&](const char* figure, const char* limit) {
        return std::pair(results.Find(figure), results.Find(limit));
    };

    const struct {
        const char *figure, *limit, *row, *limitText;
    } walks[] = {
        {"BM_Walk", "BM_WalkLimit", "(a) walk, 500 logs x 2,000 QSOs", " read()"},
        {"BM_WalkCold", "BM_WalkLimitCold", "(a) the same, cold, without the journal", " read(), cold"},
    };
    for (const auto& w : walks) {
        if (auto [walk, limit] = both(w.figure, w.limit); walk && limit) {
            const double a = walk->counters.at("lines/s"), b = limit->counters.at("lines/s");
            table.AtLeast(w.row, bench::FormatRate(a, "lines"), bench::FormatRate(b, "lines") + w.limitText, a / b,
                          0.5);
        } else {
            table.Missing(w.row, "not run");
        }
    }

    if (auto [step, limit] = both("BM_RecordStep/20000", "BM_ReadAndSplit/20000"); step && limit) {
        table.AtMost("(b) record step, 20,000 lines", bench::FormatSeconds(step->seconds),
                     bench::FormatSeconds(limit->seconds) + " read+split", step->seconds / limit->seconds, 2.0);
    } else {
        table.Missing("(b) record step", "not run");
    }

    if (auto [step, limit] = both("BM_RecordStepCold/20000", "BM_ReadAndSplit/20000"); step && limit) {
        table.AtMost("(b) the same, cold", bench::FormatSeconds(step->seconds),
                     bench::FormatSeconds(limit->seconds) + " read+split", step->seconds / limit->seconds, 2.0);
    } else {
        table.Missing("(b) record step, cold", "not run");
    }

    if (auto [marking, read] = both("BM_LikelyMatchMarking/20000", "BM_ReadAndCount/20000"); marking && read) {
        table.AtMost("(g) likely-match marking, 20,000 lines", bench::FormatSeconds(marking->seconds),
                     bench::FormatSeconds(read->seconds) + " read()+count", marking->seconds / read->seconds, 0.5);
    } else {
        table.Missing("(g) likely-match marking", "not run");
    }

    if (auto [marking, limit] = both("BM_LikelyMatchMarking/20000", "BM_PlainReadAndCount/20000"); marking && limit) {
        table.AtMost("(g) likely-match marking, 20,000 lines", bench::FormatSeconds(marking->seconds),
                     bench::FormatSeconds(limit->seconds) + " read()+count", marking->seconds / limit->seconds, 0.5);
    } else {
        table.Missing("(g) likely-match marking against read()", "not run");
    }

    // (h) as the program chooses its threads, then on two.
    const struct {
        const char *cold, *warm, *coldRow, *warmRow;
    } learnings[] = {
        {"BM_LearnFolderClocksCold/0", "BM_LearnFolderClocks/0", "(h) folder's clocks, 500 logs x 2,000 QSOs, cold",
         "(h) the same, warm"},
        {"BM_LearnFolderClocksCold/2", "BM_LearnFolderClocks/2", "(h) the same on 2 threads, cold",
         "(h) the same on 2 threads, warm"},
    };
    for (const auto& l : learnings) {
        for (const bool cold : {true, false}) {
            const char* row = cold ? l.coldRow : l.warmRow;
            if (const bench::Measured* learn = results.Find(cold ? l.cold : l.warm);
                learn && learn->counters.count("read")) {
                const double limit = learn->counters.at("read");
                const auto threads = learn->counters.find("threads");
                const std::string threadsText =
                    threads == learn->counters.end() ? "" : ", " + std::to_string(int(threads->second)) + " threads";
                table.AtMost(row, bench::FormatSeconds(learn->seconds) + threadsText,
                             bench::FormatSeconds(limit) + (cold ? " read(), cold" : " read()"), learn->seconds / limit,
                             1.5);
            } else {
                table.Missing(row, "not run");
            }
        }
    }

    if (auto [change, limit] = both("BM_Change", "BM_ChangeLimit"); change && limit) {
        table.AtMost("(c) Change, 20,000 lines", bench::FormatSeconds(change->seconds),
                     bench::FormatSeconds(limit->seconds) + " write+fsync+rename+2 appends", change->seconds / limit->seconds,
                     1.5);
    } else {
        table.Missing("(c) Change", "not run");
    }

    // Per line, cold, over the read and count of the same log per line: the
    // step may cost more than the read, but by the same factor at any size.
    double lowest = 0, highest = 0;
    std::string perLine;
    bool all = true;
    for (size_t lines : kGrowthLines) {
        const bench::Measured* m = results.Find("BM_RecordStepCold/" + std::to_string(lines));
        const bench::Measured* read = results.Find("BM_ReadAndCountCold/" + std::to_string(lines));
        if (!m || !read) {
            all = false;
            continue;
        }
        const double t = m->seconds / read->seconds;
        lowest = lowest == 0 ? t : std::min(lowest, t);
        highest = std::max(highest, t);
        perLine += (perLine.empty() ? "" : " / ") + bench::FormatSeconds(m->seconds / double(lines));
    }
    if (all)
        table.AtMost("(f) growth, cold, per line at 2k/20k/200k", perLine,
                     "flattest " + Times(lowest) + " read()+count, cold", highest / lowest, 1.5);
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
