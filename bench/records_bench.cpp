// The records window's figures beside their limits, on a folder the size
// of a big contest (7,500 logs of 730 QSOs, 1 % of them NIL records, a
// journal of 50,000 rows): opening the window (the pass over the folder and
// the journal) beside a plain read of the same bytes, filtering beside one
// frame, following the journal beside the bytes of the rows added, the
// jump beside the record step, and the table's memory a record.
// QUELLNOR_RECORDS_BENCH_LOGS=N makes a smaller folder, for a quick look.

#include "bench/budget_report.h"
#include "bench/plain_io.h"

#include "platform/file_snapshot.h"
#include "review/journal.h"
#include "review/journaled_review.h"
#include "review/log_line.h"
#include "review/record_jump.h"
#include "review/nil_records.h"
#include "review/review.h"
#include "support/headless_surfaces.h"
#include "support/temp_folder.h"
#include "tools/contest_generator.h"
#include "windows/records/records_window.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kLogs = 7500;
constexpr int kQsos = 730;
constexpr size_t kJournalRows = 50000;
constexpr double kFrameSeconds = 1.0 / 60;
constexpr double kBytesPerRecord = 64;

struct Fixtures {
    testing_support::TempFolder root;
    std::string folder;
    contest::GeneratedContest contest;
    std::vector<std::string> entries; // the file list: logs and missed/ is a folder
    std::vector<std::string> paths;   // every file the window reads: logs and journal
    size_t bytes = 0;
    size_t lines = 0;
    std::string filterCall; // a worked call of some records
};
std::unique_ptr<Fixtures> g_fixtures;

void Require(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(what);
}

size_t FileSize(const std::string& path)
{
    struct stat st {};
    Require(::stat(path.c_str(), &st) == 0, "a file of the folder is missing");
    return size_t(st.st_size);
}

review::JournalRow RowFor(const contest::NilCase& nil, size_t n)
{
    review::JournalRow row;
    row.time = "2024-08-05T19:02:14Z";
    row.operatorName = "adjudicator";
    row.host = "desk1";
    row.log = nil.recordLog;
    row.line = nil.recordLine;
    row.record = review::UpperCase(nil.record);
    // In fives: two Changes (begun, done) and a pass.
    if (n % 5 == 4) {
        row.event = std::string(review::kEventPassed);
        return row;
    }
    row.event = std::string(review::kEventChange);
    row.change = "4242-2024-08-05T19:02:14Z-" + std::to_string(n / 2);
    row.correspondent = nil.correspondentLog;
    row.changedLine = nil.matchLine;
    row.before = "QSO:  7010 CW 2024-08-03 1508 Q2BB          599 010  Q1AB          599 001  ###  ????";
    row.after = row.before.substr(0, row.before.find("### ")) + "###  CALL";
    row.code = "CALL";
    row.missed = nil.missedList;
    row.missedOutcome = n % 5 % 2 == 0 ? "" : std::string(review::kMissedEntryRemoved);
    row.result = std::string(n % 5 % 2 == 0 ? review::kResultBegun : review::kResultDone);
    return row;
}

void MakeFixtures()
{
    g_fixtures = std::make_unique<Fixtures>();
    Fixtures& f = *g_fixtures;
    f.folder = f.root / "contest";
    contest::ContestOptions options;
    options.logs = kLogs;
    if (const char* logs = std::getenv("QUELLNOR_RECORDS_BENCH_LOGS"))
        options.logs = std::max(2, std::atoi(logs));
    options.qsosPerLog = kQsos;
    options.nilShare = 0.01;
    options.seed = 26;
    options.bands = contest::Bands::Mixed;
    f.contest = contest::WriteContest(f.folder, options);
    Require(!f.contest.nils.empty(), "the contest holds no record");
    std::string journal = review::JournalHeader();
    for (size_t n = 0; n < kJournalRows; ++n)
        journal += review::FormatJournalRow(RowFor(f.contest.nils[(n / 5 * 3 + n % 5 / 2) % f.contest.nils.size()], n));
    bench::WriteSynced(review::JournalPath(f.folder), journal);
    f.entries = f.contest.logFiles;
    for (const std::string& name : f.contest.logFiles)
        f.paths.push_back(f.folder + "/" + name);
    f.paths.push_back(review::JournalPath(f.folder));
    for (const std::string& path : f.paths)
        f.bytes += FileSize(path);
    f.lines = f.contest.totalLines + kJournalRows + 1;
    f.filterCall = review::UpperCase(review::ExtractWorkedCall(f.contest.nils[f.contest.nils.size() / 2].record));
}

Fixtures& F()
{
    return *g_fixtures;
}

// The window's table checked after an opening, and its counters.
void CountOpened(benchmark::State& st, const windows::RecordsWindow& window)
{
    const Fixtures& f = F();
    const review::NilRecords& records = window.Model()->Records();
    Require(records.size() == f.contest.nils.size(), "the pass found another number of records");
    Require(records.OpenCount() < records.size(), "the journal decided nothing");
    Require(window.Model()->rowCount() == int(records.size()), "the table does not show every record");
    st.counters["records"] = double(records.size());
    st.counters["bytes/s"] = benchmark::Counter(double(f.bytes), benchmark::Counter::kIsIterationInvariantRate);
    st.counters["bytes a record"] =
        double(records.BytesBeyondTexts()) / double(records.size()) + double(sizeof(std::uint32_t));
}

// Opening the window again: every log read for its records, the journal
// read and each record given its state, the table filled, in the window
// (and the memory) of the opening before.
void BM_RecordsOpen(benchmark::State& st)
{
    const Fixtures& f = F();
    windows::RecordsWindow window;
    for (auto _ : st) {
        window.ReadFolder(f.folder, f.entries);
        benchmark::DoNotOptimize(window.Model()->rowCount());
    }
    CountOpened(st, window);
}
BENCHMARK(BM_RecordsOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);

// What the journal alone costs of it: the book read from the file's bytes
// (no budget: for the reader of the table).
void BM_JournalBookLoad(benchmark::State& st)
{
    const Fixtures& f = F();
    size_t rows = 0;
    for (auto _ : st) {
        review::JournalBook book;
        rows = book.Load(platform::ReadFileBytes(review::JournalPath(f.folder))).rows;
        benchmark::DoNotOptimize(rows);
    }
    Require(rows == kJournalRows, "the journal's rows were not all read");
}
BENCHMARK(BM_JournalBookLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);

// Its limit: the same files read with read() and their line ends counted.
void BM_RecordsOpenLimit(benchmark::State& st)
{
    const Fixtures& f = F();
    std::vector<char> buffer(256 * 1024);
    size_t ends = 0;
    for (auto _ : st) {
        ends = bench::CountLineEnds(f.paths, buffer);
        benchmark::DoNotOptimize(ends);
    }
    Require(ends == f.lines, "the plain read found another number of lines");
    st.counters["bytes/s"] = benchmark::Counter(double(f.bytes), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RecordsOpenLimit)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// Filtering every record by a call, as typed into the filter box: the
// handler (arg 0), and the handler with the table drawn (arg 1).
void BM_RecordsFilter(benchmark::State& st)
{
    const Fixtures& f = F();
    const bool drawn = st.range(0) == 1;
    windows::RecordsWindow window;
    window.ReadFolder(f.folder, f.entries);
    if (drawn) {
        window.show();
        QApplication::processEvents();
    }
    const QString call = QString::fromStdString(f.filterCall);
    for (auto _ : st) {
        window.FilterBox()->setText(call);
        if (drawn) {
            window.Table()->viewport()->repaint();
            QApplication::processEvents();
        }
        st.PauseTiming();
        window.FilterBox()->clear();
        if (drawn)
            QApplication::processEvents();
        st.ResumeTiming();
    }
    window.FilterBox()->setText(call);
    Require(window.Model()->rowCount() > 0 && window.Model()->rowCount() < int(f.contest.nils.size()),
            "the filter did not narrow the table");
    st.counters["records"] = double(window.Model()->Records().size());
    st.counters["shown"] = double(window.Model()->rowCount());
}
BENCHMARK(BM_RecordsFilter)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The contest's logs (hard links to them) in a folder of their own, beside
// a journal of its header alone.
const std::string& FolderWithoutDecisions()
{
    static const std::string folder = [] {
        const Fixtures& f = F();
        const std::string path = f.root / "contest-undecided";
        Require(::mkdir(path.c_str(), 0755) == 0, "the folder cannot be made");
        for (const std::string& name : f.entries)
            Require(::link((f.folder + "/" + name).c_str(), (path + "/" + name).c_str()) == 0,
                    "a log cannot be linked");
        bench::WriteSynced(review::JournalPath(path), review::JournalHeader());
        return path;
    }();
    return folder;
}

// Following the journal after another instance appended one row: what is
// read, and how long the look takes, with the book of the folder's journal
// of 50,000 rows (arg 0) and, beside it, with a book of a few (arg 1: the
// same logs in a folder whose journal holds only the rows appended here):
// a look costs the rows added, not the rows the book holds.
void BM_JournalFollow(benchmark::State& st)
{
    const Fixtures& f = F();
    const bool empty = st.range(0) == 1;
    const std::string& folder = empty ? FolderWithoutDecisions() : f.folder;
    review::NilRecords records;
    records.Read(folder, f.entries);
    size_t read = 0, appended = 0, n = 0;
    for (auto _ : st) {
        st.PauseTiming();
        const review::JournalRow row = RowFor(f.contest.nils[n % f.contest.nils.size()], 4);
        ++n;
        const std::uint64_t before = records.JournalBytesRead();
        review::AppendJournalRow(folder, row);
        appended += review::FormatJournalRow(row).size();
        st.ResumeTiming();
        benchmark::DoNotOptimize(records.FollowJournal());
        read += size_t(records.JournalBytesRead() - before);
    }
    Require(read == appended, "following the journal read other bytes than the rows added");
    Require(records.OpenCount() < records.size() || empty, "the journal decided nothing");
    st.counters["bytes read a look"] = double(read) / double(st.iterations());
    st.counters["bytes added a look"] = double(appended) / double(st.iterations());
}
// Each look follows an append flushed to disk: a fixed count of looks.
BENCHMARK(BM_JournalFollow)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The record the jump and the step go to: the last of the folder.
const contest::NilCase& LastRecord()
{
    return F().contest.nils.back();
}

// The jump to a record (arg 0) as the records window asks for it (with
// where the pass found the record's line) beside the walk's record step to
// it: Next NIL_ from the record before it (arg 2), and from the line before
// it (arg 1), where the step has no line of the log to pass over.
void BM_Jump(benchmark::State& st)
{
    const Fixtures& f = F();
    const contest::NilCase& nil = LastRecord();
    Require(f.contest.nils.size() >= 2, "the contest holds one record only");
    const contest::NilCase& before = f.contest.nils[f.contest.nils.size() - 2];
    testing_support::HeadlessView view;
    view.ShowFolder(f.folder);
    const auto entryOf = [&](const std::string& log) {
        int entry = -1;
        for (int i = 0; i < view.fileList.Count(); ++i)
            if (view.fileList.At(i) == log)
                entry = i;
        Require(entry >= 0, "the record's log is not in the file list");
        return entry;
    };
    const int entry = entryOf(nil.recordLog);
    const int entryBefore = entryOf(before.recordLog);
    static const review::RecordOffset at = [&] {
        review::NilRecords records;
        records.Read(f.folder, f.entries);
        const size_t record = records.Find(nil.recordLog, nil.recordLine);
        Require(record != review::NilRecords::kNone, "the pass did not find the record");
        return records.OffsetOf(record);
    }();
    // The folder's listing of names is kept only once the folder has not
    // changed for two seconds (platform::FolderNames); a jump comes long
    // after the folder was written.
    static const bool settled = [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2100));
        return true;
    }();
    (void)settled;
    review::ReviewState state;
    // What each case does before its press (untimed), then the press.
    const auto prepare = [&] {
        if (st.range(0) == 2) {
            review::ShowRecordAt(state, view.view, entryBefore, before.recordLine);
            Require(view.topLine.Text() == review::UpperCase(before.record), "the record before was not shown");
        } else if (st.range(0) == 1) {
            if (state.CheckedLog.IsOpen())
                state.CheckedLog.Close();
            state.SourceDir = f.folder;
            state.CheckedLog.Open(f.folder + "/" + nil.recordLog);
            std::string line;
            while (state.CheckedLog.LinesRead() + 1 < nil.recordLine)
                state.CheckedLog.ReadLine(line);
            state.FileIndex = entry + 1;
        }
    };
    const auto press = [&] {
        if (st.range(0) == 0)
            review::ShowRecordAt(state, view.view, entry, nil.recordLine, &at);
        else
            review::FindNextNil(state, view.view);
    };
    // Each case first presses untimed for a while, so that none of the three
    // is timed while the processor and its caches come back from the sleep
    // above or from another case's work.
    for (int i = 0; i < 50; ++i) {
        prepare();
        press();
    }
    for (auto _ : st) {
        if (st.range(0) > 0) {
            st.PauseTiming();
            prepare();
            st.ResumeTiming();
        }
        press();
    }
    Require(view.topLine.Text() == review::UpperCase(nil.record), "the record was not shown");
}
BENCHMARK(BM_Jump)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The first opening as the operator meets it (F2 after Start), last (the
// C library keeps no freed memory from then on): a window made for it, its
// memory fresh from the kernel (bench::ColdAllocator), the folder read.
void BM_RecordsOpenCold(benchmark::State& st)
{
    const Fixtures& f = F();
    bench::ColdAllocator();
    std::unique_ptr<windows::RecordsWindow> window;
    for (auto _ : st) {
        st.PauseTiming();
        window.reset();
        window = std::make_unique<windows::RecordsWindow>();
        st.ResumeTiming();
        window->ReadFolder(f.folder, f.entries);
        benchmark::DoNotOptimize(window->Model()->rowCount());
    }
    CountOpened(st, *window);
}
BENCHMARK(BM_RecordsOpenCold)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);

int PrintBudgets(const bench::RecordingReporter& reporter)
{
    bench::BudgetTable table;
    const auto ratio = [&](const char* what, const char* figure, const char* limit, double budget) {
        const bench::Measured* a = reporter.Find(figure);
        const bench::Measured* b = reporter.Find(limit);
        if (!a || !b) {
            table.Missing(what, "not run");
            return;
        }
        table.AtMost(what, bench::FormatSeconds(a->seconds), bench::FormatSeconds(b->seconds), a->seconds / b->seconds,
                     budget);
    };
    ratio("records window opens, cold: pass over the folder and journal", "BM_RecordsOpenCold", "BM_RecordsOpenLimit",
          1.5);
    ratio("records window opens again, warm", "BM_RecordsOpen", "BM_RecordsOpenLimit", 1.5);
    for (const char* filter : {"BM_RecordsFilter/0", "BM_RecordsFilter/1"}) {
        const bench::Measured* m = reporter.Find(filter);
        const std::string what = std::string("filter by a call") + (filter[17] == '1' ? ", drawn" : "");
        if (!m)
            table.Missing(what, "not run");
        else
            table.AtMost(what, bench::FormatSeconds(m->seconds), "one frame " + bench::FormatSeconds(kFrameSeconds),
                         m->seconds / kFrameSeconds, 1.0);
    }
    ratio("jump to a record beside Next NIL_ from the record before", "BM_Jump/0", "BM_Jump/2", 1.0);
    ratio("jump to a record beside the step from the line before it", "BM_Jump/0", "BM_Jump/1", 1.5);
    if (const bench::Measured* m = reporter.Find("BM_JournalFollow/0")) {
        const double read = m->counters.at("bytes read a look");
        const double added = m->counters.at("bytes added a look");
        table.AtMost("journal followed: bytes read for one row added", bench::FormatBytes(read),
                     bench::FormatBytes(added), read / added, 1.0);
    } else {
        table.Missing("journal followed", "not run");
    }
    ratio("journal followed: a look with 50,000 rows in the book beside one with a few", "BM_JournalFollow/0",
          "BM_JournalFollow/1", 1.5);
    if (const bench::Measured* m = reporter.Find("BM_RecordsOpen")) {
        const double bytes = m->counters.at("bytes a record");
        table.AtMost("table memory a record beyond its texts", bench::FormatBytes(bytes),
                     bench::FormatBytes(kBytesPerRecord), bytes / kBytesPerRecord, 1.0);
    } else {
        table.Missing("table memory", "not run");
    }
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
        std::cout << "Writing the contest folder..." << std::endl;
        MakeFixtures();
        const Fixtures& f = F();
        std::cout << "  " << f.contest.logFiles.size() << " logs, " << f.contest.qsoLines << " QSO lines, "
                  << f.contest.nils.size() << " NIL records, a journal of " << kJournalRows << " rows; "
                  << bench::FormatBytes(double(f.bytes)) << "\n";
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
