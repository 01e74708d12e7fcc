// The program as the operator feels it: the real main window (Qt, offscreen)
// driven through Start and Next NIL_, each press timed as the main thread's
// CPU time from the click until every event it left has been handled (so
// the drawing is in), beside a plain read() and line count of the same bytes
// measured in the same loop with the same clock. Then the program's resident
// memory while it shows and changes a log of 1 GiB, measured in child
// processes (quellnor_memory_probe) beside the idle program.
//
//   (g) walk: Next NIL_ from the second of 500 logs of 2,000 QSOs to the one
//       record, in the last log: 499 logs read, the record's correspondent
//       log shown
//   (h) record step: Next NIL_ from just before a record to its
//       correspondent log of 20,000 or 200,000 lines shown, the first QSO
//       after the record selected and in view, the likely matches marked
//   (i) memory: the 1 GiB log shown, then changed (with its undo copy)

#include "bench/budget_report.h"
#include "bench/contest_fixtures.h"
#include "bench/memory_probe_run.h"
#include "bench/plain_io.h"
#include "bench/window_bench_main.h"

#include "windows/main/Unit1.h"
#include "windows/main/form1_controls.h"
#include "windows/main/list_view_lines.h"

#include "support/headless_surfaces.h"
#include "support/temp_folder.h"
#include "platform/file_system.h"
#include "platform/text_file.h"
#include "review/journal.h"
#include "review/log_line.h"
#include "review/review.h"
#include "review/review_report.h"
#include "tools/cabrillo_log.h"
#include "tools/contest_generator.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>
#include <QShortcut>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <sys/resource.h>
#include <sys/stat.h>

using windows::TForm1;

namespace form1 = windows::form1;

namespace {

constexpr int kWalkLogs = 500;
constexpr int kWalkQsos = 2000;
constexpr size_t kRecordLines[] = {20000, 200000};
// The memory figure's log: the first size of whole lines past 1 GiB.
constexpr double kBigLogBytes = 1024.0 * 1024.0 * 1024.0;
constexpr size_t kBigLogLines = 11'950'000;
// The contest at its full scale: 7,500 logs of 730 QSOs, one QSO in a
// hundred a NIL record, the journal settling the first 50,000 of them.
constexpr int kContestLogs = 7500;
constexpr int kContestQsos = 730;
constexpr size_t kContestSettled = 50'000;

void Require(bool ok, const std::string& what)
{
    if (!ok)
        throw std::runtime_error(what);
}

// CPU time of the calling thread, in seconds.
double ThreadSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Page faults taken by the calling thread so far (minor and major): a
// press that writes into fresh memory takes one a page.
double ThreadFaults()
{
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_minflt + usage.ru_majflt);
}

size_t FileSize(const std::string& path)
{
    struct stat st {};
    Require(::stat(path.c_str(), &st) == 0, "cannot stat " + path);
    return size_t(st.st_size);
}

// 500 logs without a NIL record, but for one in the last log, whose
// correspondent is a station that sent a log.
struct WalkFolder {
    std::string folder;
    std::vector<std::string> logs; // in walk order
    std::string correspondentLog;
    // What Next NIL_ reads from the second log on: every log but the first,
    // and the correspondent's log.
    std::vector<std::string> readByPress;
    size_t lines = 0; // line ends in readByPress
    size_t bytes = 0;
};

WalkFolder MakeWalkFolder(const std::string& folder)
{
    contest::ContestOptions options;
    options.logs = kWalkLogs;
    options.qsosPerLog = kWalkQsos;
    options.nilShare = 0;
    options.seed = 11;
    options.bands = contest::Bands::Mixed;
    const contest::GeneratedContest generated = contest::WriteContest(folder, options);
    Require(generated.nils.empty() && generated.logFiles.size() == size_t(kWalkLogs), "the walk folder is not as made");

    WalkFolder walk;
    walk.folder = folder;
    for (const std::string& name : generated.logFiles)
        walk.logs.push_back(folder + "/" + name);

    // The last QSO of the last log with a station that sent a log becomes
    // the record.
    std::vector<std::string> lines = platform::ReadAllLines(walk.logs.back());
    for (size_t i = lines.size(); i-- > 0;) {
        if (!review::IsQsoLine(lines[i]))
            continue;
        const std::string call = review::CallToFileName(review::ExtractWorkedCall(lines[i]));
        const std::string log = folder + "/" + call + ".cbr";
        if (!platform::FileExists(log))
            continue;
        const size_t code = lines[i].rfind("_OK_");
        Require(code != std::string::npos, "a QSO line without its code");
        lines[i].replace(code, 4, "NIL_");
        walk.correspondentLog = platform::ResolvePath(log);
        break;
    }
    Require(!walk.correspondentLog.empty(), "no QSO of the last log names a station with a log");
    contest::WriteCrLfFile(walk.logs.back(), lines);

    walk.readByPress.assign(walk.logs.begin() + 1, walk.logs.end());
    walk.readByPress.push_back(walk.correspondentLog);
    for (const std::string& path : walk.readByPress)
        walk.bytes += FileSize(path);
    std::vector<char> buffer(platform::TextFileReader::kDefaultBufferSize);
    walk.lines = bench::CountLineEnds(walk.readByPress, buffer);
    return walk;
}

// The contest-scale folder, written by the generator once into the build
// folder and kept for the runs after (its stamp, written last, names what
// the walk needs).
struct ContestFolder {
    std::string folder;
    size_t records = 0;
    std::string firstRecord;     // the record Start shows
    std::string openRecord;      // the first record the journal has not settled
    std::string openCorrespondent;
    // What Shift+F3 from the first record reads: every log up to the open
    // record's, and that record's correspondent log.
    std::vector<std::string> walked;
    size_t walkedLines = 0;
    size_t walkedBytes = 0;
    std::vector<std::string> logs; // all, with the journal: what the report reads
    size_t allLines = 0;
    size_t allBytes = 0;
    std::string journal;
};

ContestFolder MakeContestFolder(const std::string& folder)
{
    const std::string stamp = folder + "/../contest-stamp.txt";
    // The journal as written: the presses of a run add the rows of the
    // records they show, so each run starts again from this copy.
    const std::string pristine = folder + "/../contest-journal.txt";
    std::ifstream in(stamp);
    ContestFolder c;
    c.folder = folder;
    std::string stopLog;
    size_t logCount = 0;
    if (!(in >> c.records >> logCount >> stopLog && std::getline(in >> std::ws, c.firstRecord)
          && std::getline(in, c.openRecord) && std::getline(in, c.openCorrespondent))
        || logCount != size_t(kContestLogs) || !std::filesystem::exists(pristine)) {
        std::cout << "  writing the contest folder (once, kept in the build folder)..." << std::endl;
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        contest::ContestOptions options;
        options.logs = kContestLogs;
        options.qsosPerLog = kContestQsos;
        options.nilShare = 0.01;
        options.seed = 25;
        options.bands = contest::Bands::Mixed;
        const contest::GeneratedContest generated = contest::WriteContest(folder, options);
        Require(generated.nils.size() > kContestSettled, "the contest holds too few NIL records");
        std::string journal = review::JournalHeader();
        for (size_t i = 0; i < kContestSettled; ++i) {
            const contest::NilCase& nil = generated.nils[i];
            review::JournalRow row;
            row.time = "2024-08-04T15:08:00Z";
            row.operatorName = "adjudicator";
            row.host = "desk1";
            row.event = std::string(review::kEventPassed);
            row.log = nil.recordLog;
            row.line = nil.recordLine;
            row.record = review::UpperCase(nil.record);
            journal += review::FormatJournalRow(row);
        }
        bench::WriteSynced(review::JournalPath(folder), journal);
        bench::WriteSynced(pristine, journal);
        const contest::NilCase& open = generated.nils[kContestSettled];
        std::ofstream out(stamp, std::ios::trunc);
        out << generated.nils.size() << " " << generated.logFiles.size() << " " << open.recordLog << "\n"
            << review::UpperCase(generated.nils[0].record) << "\n"
            << review::UpperCase(open.record) << "\n"
            << open.correspondentLog << "\n";
        Require(bool(out.flush()), "cannot write the contest folder's stamp");
        return MakeContestFolder(folder);
    }
    std::filesystem::copy_file(pristine, review::JournalPath(folder), std::filesystem::copy_options::overwrite_existing);
    const std::vector<std::string> names = platform::ListFiles(folder);
    bool before = true;
    for (const std::string& name : names) {
        if (!review::NamesLog(name))
            continue;
        c.logs.push_back(folder + "/" + name);
        if (before)
            c.walked.push_back(c.logs.back());
        if (name == stopLog)
            before = false;
    }
    Require(!before, "the open record's log is not in the contest folder");
    c.walked.push_back(folder + "/" + c.openCorrespondent);
    std::vector<char> buffer(platform::TextFileReader::kDefaultBufferSize);
    c.walkedLines = bench::CountLineEnds(c.walked, buffer);
    c.allLines = bench::CountLineEnds(c.logs, buffer);
    for (const std::string& path : c.walked)
        c.walkedBytes += FileSize(path);
    for (const std::string& path : c.logs)
        c.allBytes += FileSize(path);
    c.journal = review::JournalPath(folder);
    c.allBytes += FileSize(c.journal);
    c.logs.push_back(c.journal);
    c.allLines = bench::CountLineEnds(c.logs, buffer);
    return c;
}

struct Fixtures {
    testing_support::TempFolder root;
    WalkFolder walk;
    std::unique_ptr<ContestFolder> contest;
    std::map<size_t, bench::RecordFolder> records;
};
std::unique_ptr<Fixtures> g_fixtures;

// The folder window's surfaces, pointed at a folder.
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

// The main window, shown, its folder surfaces on a contest folder.
class MainWindow {
public:
    explicit MainWindow(const std::string& folder)
        : folder_(folder), nextNil_(form_.findChild<QPushButton*>(QLatin1String(form1::kNextNil)))
    {
        Require(nextNil_ != nullptr, "the main window has no Next NIL_ button");
        form_.SetFolderSurfaces(&folder_.pathText, &folder_.directory, &folder_.fileList);
        form_.show();
        QCoreApplication::processEvents();
    }

    // The operator's press of Next NIL_ and everything it leaves to do,
    // drawing included; gives the main thread's CPU seconds.
    double PressNextNil()
    {
        const double faults = ThreadFaults();
        const double start = ThreadSeconds();
        nextNil_->click();
        QCoreApplication::processEvents();
        const double seconds = ThreadSeconds() - start;
        faults_ += ThreadFaults() - faults;
        return seconds;
    }

    // The page faults of the presses since the last call.
    double TakeFaults() { return std::exchange(faults_, 0.0); }

    // The top line as after the record settled before.
    void ShowEarlierRecord()
    {
        form_.Surfaces().topLine->SetText("QSO: an earlier record");
    }

    TForm1& Form() { return form_; }
    windows::ListViewLines& List() { return *dynamic_cast<windows::ListViewLines*>(form_.Surfaces().logList); }
    const FolderSurfaces& Folder() const { return folder_; }

private:
    FolderSurfaces folder_;
    TForm1 form_;
    QPushButton* nextNil_;
    double faults_ = 0;
};

// The limit: the same files read with read() into a buffer of the reader's
// size and their line ends counted; the main thread's CPU seconds.
double PlainRead(const std::vector<std::string>& paths, size_t expectLines)
{
    static std::vector<char> buffer(platform::TextFileReader::kDefaultBufferSize);
    const double start = ThreadSeconds();
    const size_t ends = bench::CountLineEnds(paths, buffer);
    const double seconds = ThreadSeconds() - start;
    Require(ends == expectLines, "the plain read found another number of lines");
    return seconds;
}

// A figure's ratio to its limit as the median of each iteration's own: a
// press and the plain read just before it meet the machine alike, while
// this machine's speed moves by up to 1.7 x from one second to the next;
// a burst that slows one of them moves one ratio, not the figure.
class PairedRatios {
public:
    double Add(double figure, double limit)
    {
        ratios_.push_back(figure / limit);
        return figure;
    }
    void Count(benchmark::State& st)
    {
        if (ratios_.empty())
            return;
        std::sort(ratios_.begin(), ratios_.end());
        const size_t n = ratios_.size();
        st.counters["ratio"] = n % 2 == 1 ? ratios_[n / 2] : (ratios_[n / 2 - 1] + ratios_[n / 2]) / 2;
    }

private:
    std::vector<double> ratios_;
};

// (g) The walk. Before each press, Start with an empty top line (as at the
// start of a review) opens the first log, finds no record in it and stops
// at the second; the top line is then given the record settled before, so
// the press walks on over every other log to the record in the last one.
// The press from the second log to the record, as the walk figures time it.
double WalkPressOnce(MainWindow& window, const WalkFolder& walk)
{
    review::ReviewState& state = window.Form().State();
    window.Form().Surfaces().topLine->Clear();
    window.Form().ClickStart();
    Require(state.FileIndex == 2 && state.CheckedLog.IsOpen(), "Start did not stop at the second log");
    window.ShowEarlierRecord();
    QCoreApplication::processEvents();
    const double seconds = window.PressNextNil();
    Require(state.ShownLog == walk.correspondentLog, "the walk did not show the record's correspondent");
    Require(window.Form().Surfaces().progress->Position() == kWalkLogs - 1, "the progress bar is not at the last log");
    return seconds;
}

// The first record a window shows on a folder learns the folder's clocks
// for its marks (every log read, once a review): that press is made before
// the timed ones and printed on its own (counter "first"), so that the
// figure is the walk's, whatever the number of iterations.
void BM_WalkPress(benchmark::State& st)
{
    const WalkFolder& walk = g_fixtures->walk;
    MainWindow window(walk.folder);
    const double first = WalkPressOnce(window, walk);
    window.Form().WaitForFolderClocks();
    window.TakeFaults();
    double plain = 0;
    PairedRatios ratios;
    for (auto _ : st) {
        const double read = PlainRead(walk.readByPress, walk.lines);
        plain += read;
        st.SetIterationTime(ratios.Add(WalkPressOnce(window, walk), read));
    }
    st.counters["read"] = benchmark::Counter(plain, benchmark::Counter::kAvgIterations);
    ratios.Count(st);
    st.counters["bytes"] = double(walk.bytes);
    st.counters["faults"] = benchmark::Counter(window.TakeFaults(), benchmark::Counter::kAvgIterations);
    st.counters["first"] = first;
}
BENCHMARK(BM_WalkPress)->Unit(benchmark::kMillisecond)->UseManualTime()->Repetitions(3)->ReportAggregatesOnly(true);

// (h) The record step: Next NIL_ from just before the record.
// The press from just before the record, the correspondent's log written
// anew first when `renew` (a log never shown).
double RecordPressOnce(MainWindow& window, const bench::RecordFolder& f, bool renew)
{
    review::ReviewState& state = window.Form().State();
    if (state.CheckedLog.IsOpen())
        state.CheckedLog.Close();
    state.CheckedLog.Open(f.recordLog);
    state.FileIndex = window.Folder().fileList.Count();
    window.ShowEarlierRecord();
    QCoreApplication::processEvents();
    if (renew)
        bench::RenewFiles({f.correspondentLog}, f.correspondentLog);
    const double seconds = window.PressNextNil();
    Require(window.List().Count() == int(f.correspondentLines) && window.List().SelectedIndex() == f.selected,
            "the press selected another line");
    return seconds;
}

// As for the walk, the first press (which learns the folder's clocks) is
// made before the timed ones and printed as counter "first".
void BM_RecordPress(benchmark::State& st)
{
    const bench::RecordFolder& f = g_fixtures->records.at(size_t(st.range(0)));
    MainWindow window(f.folder);
    window.Form().State().SourceDir = f.folder;
    const double first = RecordPressOnce(window, f, false);
    window.Form().WaitForFolderClocks();
    window.TakeFaults();
    double plain = 0;
    PairedRatios ratios;
    for (auto _ : st) {
        const double read = PlainRead({f.correspondentLog}, f.correspondentLines);
        plain += read;
        st.SetIterationTime(ratios.Add(RecordPressOnce(window, f, false), read));
    }
    st.counters["read"] = benchmark::Counter(plain, benchmark::Counter::kAvgIterations);
    ratios.Count(st);
    st.counters["faults"] = benchmark::Counter(window.TakeFaults(), benchmark::Counter::kAvgIterations);
    st.counters["first"] = first;
}
BENCHMARK(BM_RecordPress)->Arg(int(kRecordLines[0]))->Arg(int(kRecordLines[1]))->Unit(benchmark::kMicrosecond)
    ->UseManualTime()->Repetitions(3)->ReportAggregatesOnly(true);

// The contest at full scale: Start shows the first record (settled), then
// Shift+F3 passes over the 50,000 the journal has settled to the first open
// one and shows it (counter "start": Start's CPU seconds); beside them the
// bytes Shift+F3 walks read with read() and counted, in the same loop.
void BM_ContestResume(benchmark::State& st)
{
    const ContestFolder& c = *g_fixtures->contest;
    MainWindow window(c.folder);
    QShortcut* resume = nullptr;
    for (QShortcut* key : window.Form().findChildren<QShortcut*>())
        if (key->key() == QKeySequence(Qt::SHIFT | Qt::Key_F3))
            resume = key;
    Require(resume != nullptr, "the main window has no Shift+F3");
    double plain = 0, start = 0, startWall = 0, clocksWall = 0;
    for (auto _ : st) {
        window.Form().Surfaces().topLine->Clear();
        double begun = ThreadSeconds();
        const auto begunWall = std::chrono::steady_clock::now();
        window.Form().ClickStart();
        QCoreApplication::processEvents();
        start += ThreadSeconds() - begun;
        startWall += std::chrono::duration<double>(std::chrono::steady_clock::now() - begunWall).count();
        Require(window.Form().Surfaces().topLine->Text() == c.firstRecord, "Start did not show the first record");
        // The folder's clocks, learnt on threads of their own from Start on
        // (the first Start of a window): waited for here, so that they take
        // nothing from the figures below.
        window.Form().WaitForFolderClocks();
        clocksWall += std::chrono::duration<double>(std::chrono::steady_clock::now() - begunWall).count();
        plain += PlainRead(c.walked, c.walkedLines);
        begun = ThreadSeconds();
        emit resume->activated();
        QCoreApplication::processEvents();
        st.SetIterationTime(ThreadSeconds() - begun);
        Require(window.Form().Surfaces().topLine->Text() == c.openRecord, "Shift+F3 did not stop at the open record");
    }
    st.counters["read"] = benchmark::Counter(plain, benchmark::Counter::kAvgIterations);
    st.counters["start"] = benchmark::Counter(start, benchmark::Counter::kAvgIterations);
    st.counters["start_wall"] = benchmark::Counter(startWall, benchmark::Counter::kAvgIterations);
    st.counters["clocks_wall"] = benchmark::Counter(clocksWall, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ContestResume)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The review's report over the contest (every log and the journal read),
// beside a read() and count of the same bytes.
void BM_ContestReport(benchmark::State& st)
{
    const ContestFolder& c = *g_fixtures->contest;
    // The journal holds the rows of the records shown by the presses before.
    std::vector<char> buffer(platform::TextFileReader::kDefaultBufferSize);
    const size_t lines = bench::CountLineEnds(c.logs, buffer);
    double plain = 0;
    for (auto _ : st) {
        plain += PlainRead(c.logs, lines);
        const double begun = ThreadSeconds();
        const review::ReviewReport report = review::MakeReviewReport(c.folder);
        st.SetIterationTime(ThreadSeconds() - begun);
        Require(report.total.records == c.records && report.total.passed == kContestSettled,
                "the report counts other records");
    }
    st.counters["read"] = benchmark::Counter(plain, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ContestReport)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(3)
    ->ReportAggregatesOnly(true);

// (g) cold, after the warm figures (the C library keeps no freed memory
// from then on): every log of the folder is a new file before each press.
void BM_WalkPressCold(benchmark::State& st)
{
    const WalkFolder& walk = g_fixtures->walk;
    bench::ColdAllocator();
    MainWindow window(walk.folder);
    bench::RenewFiles(walk.logs, walk.folder);
    const double first = WalkPressOnce(window, walk);
    window.Form().WaitForFolderClocks();
    window.TakeFaults();
    double plain = 0;
    PairedRatios ratios;
    for (auto _ : st) {
        // The limit and the press each read pages never read: the second
        // read of a page moves it to the kernel's active list, a cost the
        // first read does not pay.
        bench::RenewFiles(walk.logs, walk.folder);
        const double read = PlainRead(walk.readByPress, walk.lines);
        plain += read;
        bench::RenewFiles(walk.logs, walk.folder);
        st.SetIterationTime(ratios.Add(WalkPressOnce(window, walk), read));
    }
    st.counters["read"] = benchmark::Counter(plain, benchmark::Counter::kAvgIterations);
    ratios.Count(st);
    st.counters["faults"] = benchmark::Counter(window.TakeFaults(), benchmark::Counter::kAvgIterations);
    st.counters["first"] = first;
}
BENCHMARK(BM_WalkPressCold)->Unit(benchmark::kMillisecond)->UseManualTime()->Repetitions(3)->ReportAggregatesOnly(true);

// (h) cold, last (the C library keeps no freed memory from then on): the
// correspondent's log is a new file at each press, as a review shows
// another log at each record.
void BM_RecordPressCold(benchmark::State& st)
{
    const bench::RecordFolder& f = g_fixtures->records.at(size_t(st.range(0)));
    bench::ColdAllocator();
    MainWindow window(f.folder);
    window.Form().State().SourceDir = f.folder;
    const double first = RecordPressOnce(window, f, true);
    window.Form().WaitForFolderClocks();
    window.TakeFaults();
    double plain = 0;
    PairedRatios ratios;
    for (auto _ : st) {
        // Read fresh by the limit too, as for the walk.
        bench::RenewFiles({f.correspondentLog}, f.correspondentLog);
        const double read = PlainRead({f.correspondentLog}, f.correspondentLines);
        plain += read;
        st.SetIterationTime(ratios.Add(RecordPressOnce(window, f, true), read));
    }
    st.counters["read"] = benchmark::Counter(plain, benchmark::Counter::kAvgIterations);
    ratios.Count(st);
    st.counters["faults"] = benchmark::Counter(window.TakeFaults(), benchmark::Counter::kAvgIterations);
    st.counters["first"] = first;
}
BENCHMARK(BM_RecordPressCold)->Arg(int(kRecordLines[0]))->Arg(int(kRecordLines[1]))->Unit(benchmark::kMicrosecond)
    ->UseManualTime()->Repetitions(3)->ReportAggregatesOnly(true);

void PressBudget(bench::BudgetTable& table, const bench::RecordingReporter& results, const std::string& name,
                 const std::string& what, double budget)
{
    const bench::Measured* m = results.Find(name);
    if (!m || !m->counters.count("read")) {
        table.Missing(what, "not run");
        return;
    }
    const double read = m->counters.at("read");
    // Paired where the figure pairs each press with its own read.
    const auto paired = m->counters.find("ratio");
    table.AtMost(what, bench::FormatSeconds(m->seconds) + " CPU", bench::FormatSeconds(read) + " read()+count",
                 paired != m->counters.end() ? paired->second : m->seconds / read, budget);
}

// (i) The 1 GiB log: shown, then changed, in a child each.
void MemoryBudgets(bench::BudgetTable& table, const std::string& probe, const std::string& root)
{
    std::cout << "Writing the 1 GiB log..." << std::endl;
    const bench::RecordFolder f = bench::MakeRecordFolder(root + "/big", kBigLogLines);
    const double file = double(f.correspondentBytes);
    std::cout << "  correspondent log of " << f.correspondentLines << " lines, " << bench::FormatBytes(file)
              << std::endl;
    Require(file >= kBigLogBytes, "the big log is smaller than 1 GiB");

    const std::string expect =
        "lines " + std::to_string(f.correspondentLines) + " selected " + std::to_string(f.selected) + "\n";
    const bench::ProbeResult idle = bench::RunMemoryProbe(probe, {"idle"});
    const bench::ProbeResult shown = bench::RunMemoryProbe(probe, {"show", f.folder}, expect);
    const bench::ProbeResult changed = bench::RunMemoryProbe(probe, {"change", f.folder}, expect);
    Require(changed.text.find("changed\n") != std::string::npos, "the probe's Change did not complete");

    const auto row = [&](const std::string& what, long kib, long idleKiB, double budget) {
        table.AtMost(what, bench::FormatBytes(double(kib) * 1024.0),
                     "idle " + bench::FormatBytes(double(idleKiB) * 1024.0) + " + file " + bench::FormatBytes(file),
                     double(kib - idleKiB) * 1024.0 / file, budget);
    };
    row("(i) memory, 1 GiB log shown, peak", shown.peakKiB, idle.peakKiB, 1.2);
    row("(i) the same, Change and undo, peak", changed.changePeakKiB, idle.peakKiB, 1.3);
    row("(i) the same, retained after Change", changed.changeResidentKiB, idle.residentKiB, 1.15);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string probe = bench::MemoryProbePath(argv[0]);
    const std::filesystem::path self = std::filesystem::absolute(argv[0]).parent_path();
    return bench::RunWindowBenchmarks(
        argc, argv,
        [&self] {
            std::cout << "Writing the contest folders..." << std::endl;
            g_fixtures = std::make_unique<Fixtures>();
            g_fixtures->walk = MakeWalkFolder(g_fixtures->root / "walk");
            std::cout << "  walk: " << kWalkLogs << " logs of " << kWalkQsos << " QSOs; the press reads "
                      << bench::FormatBytes(double(g_fixtures->walk.bytes)) << "\n";
            {
                g_fixtures->contest = std::make_unique<ContestFolder>(
                    MakeContestFolder((self.parent_path() / "contest-7500x730" / "logs").string()));
                const ContestFolder& c = *g_fixtures->contest;
                std::cout << "  contest: " << c.logs.size() - 1 << " logs and the journal, "
                          << bench::FormatBytes(double(c.allBytes)) << ", " << c.records << " NIL records, "
                          << kContestSettled << " settled; Shift+F3 reads "
                          << bench::FormatBytes(double(c.walkedBytes)) << "\n";
            }
            for (const size_t lines : kRecordLines) {
                const bench::RecordFolder& f = g_fixtures->records[lines] =
                    bench::MakeRecordFolder(g_fixtures->root / ("record" + std::to_string(lines)), lines);
                std::cout << "  record step: correspondent log of " << lines << " lines, "
                          << bench::FormatBytes(double(f.correspondentBytes)) << "\n";
            }
        },
        [&probe](const bench::RecordingReporter& reporter) {
            bench::BudgetTable table;
            PressBudget(table, reporter, "BM_WalkPress", "(g) walk, Next NIL_ over 499 logs", 1.2);
            PressBudget(table, reporter, "BM_WalkPressCold", "(g) the same, cold", 1.2);
            PressBudget(table, reporter, "BM_RecordPress/20000", "(h) record step, 20,000 lines", 10.0);
            PressBudget(table, reporter, "BM_RecordPress/200000", "(h) record step, 200,000 lines", 4.0);
            PressBudget(table, reporter, "BM_RecordPressCold/20000", "(h) the same, cold, 20,000 lines", 10.0);
            PressBudget(table, reporter, "BM_RecordPressCold/200000", "(h) the same, cold, 200,000 lines", 3.0);
            PressBudget(table, reporter, "BM_ContestResume", "(j) Shift+F3 over 50,000 settled records", 2.0);
            PressBudget(table, reporter, "BM_ContestReport", "(j) the report, 7,500 logs", 2.0);
            if (std::getenv("QUELLNOR_BENCH_NO_BIG_LOG") == nullptr)
                MemoryBudgets(table, probe, g_fixtures->root.path());
            else
                table.Missing("(i) memory, 1 GiB log", "QUELLNOR_BENCH_NO_BIG_LOG is set");
            const int misses = table.Print(std::cout);
            for (const char* name : {"BM_WalkPress", "BM_WalkPressCold", "BM_RecordPress/20000", "BM_RecordPress/200000",
                                     "BM_RecordPressCold/20000", "BM_RecordPressCold/200000"})
                if (const bench::Measured* m = reporter.Find(name); m && m->counters.count("first"))
                    std::cout << name << ": the window's first press (its Start begins to learn the folder's clocks): "
                              << bench::FormatSeconds(m->counters.at("first")) << " CPU\n";
            if (const bench::Measured* m = reporter.Find("BM_ContestResume"); m && m->counters.count("start"))
                std::cout << "(j) Start on the contest, to its first record: "
                          << bench::FormatSeconds(m->counters.at("start")) << " CPU, "
                          << bench::FormatSeconds(m->counters.at("start_wall"))
                          << " on the wall clock; the folder's clocks learnt on threads of their own by "
                          << bench::FormatSeconds(m->counters.at("clocks_wall")) << " after Start\n";
            g_fixtures.reset();
            return misses;
        });
}
