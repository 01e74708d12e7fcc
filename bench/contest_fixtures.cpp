/*
 * Has the contest generator write folders for the benchmarks and gathers the paths, line counts
 * and byte sizes they need. Sizes are taken from the files on disk, so they are read only after
 * the generator has written them. A failed stat or an unwanted NIL record throws.
 */
#include "bench/contest_fixtures.h"

#include "platform/text_file.h"
#include "tools/contest_generator.h"

#include <stdexcept>
#include <sys/stat.h>

namespace bench {

namespace {

size_t FileSize(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw std::runtime_error("cannot stat " + path);
    return size_t(st.st_size);
}

} // namespace

ScanFolder MakeScanFolder(const std::string& folder, int logs, int qsosPerLog)
{
    contest::ContestOptions options;
    options.logs = logs;
    options.qsosPerLog = qsosPerLog;
    options.nilShare = 0;
    options.seed = 7;
    options.bands = contest::Bands::Mixed;
    const contest::GeneratedContest generated = contest::WriteContest(folder, options);
    // A NIL record would stop the walk before it had read all lines, so the lines/s figure would
    // be wrong.
    if (!generated.nils.empty())
        throw std::runtime_error("the scan folder holds NIL records");

    ScanFolder scan;
    scan.folder = folder;
    scan.lines = generated.totalLines;
    for (const std::string& name : generated.logFiles) {
        scan.logs.push_back(folder + "/" + name);
        scan.bytes += FileSize(scan.logs.back());
    }
    return scan;
}

RecordFolder MakeRecordFolder(const std::string& folder, size_t correspondentLines)
{
    contest::BigLogOptions options;
    options.lines = correspondentLines;
    options.matchAt = 1.0;
    options.seed = correspondentLines;
    const contest::RecordStep step = contest::WriteRecordStepFolder(folder, options);

    RecordFolder f;
    f.folder = folder;
    f.recordLog = folder + "/" + step.recordLog;
    f.correspondentLog = folder + "/" + step.correspondentLog;
    f.correspondentLines = correspondentLines;
    f.correspondentBytes = FileSize(f.correspondentLog);
    f.selected = int(step.matchLine) - 1;
    f.missedList = folder + "/" + step.missedList;
    // Kept in memory because a Change deletes the emptied list; the benchmark writes these entries
    // back before each iteration.
    f.missedEntries = platform::ReadAllLines(f.missedList);
    return f;
}

} // namespace bench
