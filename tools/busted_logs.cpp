/*
 * Draws the parts of a contact line that both generators make alike, then turns the finished rows
 * into logs on disk with the true answer to the planned records. Rows carry the index of their
 * planned record, and WriteBustedLogs uses it to note where the record and its true row land. The
 * draws share the caller's SplitMix64, so their order decides which contest a seed gives.
 */
#include "tools/busted_logs.h"

#include <algorithm>
#include <array>

namespace contest {

Mode DrawMode(ContestModes modes, SplitMix64& rng, bool rttyWhenMixed)
{
    switch (modes) {
    case ContestModes::Cw: return Mode::CW;
    case ContestModes::Phone: return Mode::SSB;
    case ContestModes::Rtty: return Mode::RY;
    case ContestModes::Mixed: break;
    }
    if (!rttyWhenMixed)
        return rng.Chance(0.5) ? Mode::CW : Mode::SSB;
    const uint64_t m = rng.Below(3);
    return m == 0 ? Mode::CW : m == 1 ? Mode::SSB : Mode::RY;
}

int DrawKhz(const Band& band, Mode mode, SplitMix64& rng)
{
    return mode == Mode::SSB ? rng.Between(band.ssbLow, band.ssbHigh) : rng.Between(band.cwLow, band.cwHigh);
}

LoggedRow LogContact(SplitMix64& rng, double jitterChance, int trueMinute, int clock, const Band& band, Mode mode)
{
    LoggedRow row;
    // Below(3) - 1 gives -1, 0 or 1, so a line picked for jitter may still keep its minute. Calls,
    // exchanges and the record link are left to the caller.
    const int jitter = rng.Chance(jitterChance) ? int(rng.Below(3)) - 1 : 0;
    row.logged = trueMinute + clock + jitter;
    row.qso.mode = mode;
    row.qso.khz = DrawKhz(band, mode, rng);
    row.qso.sentRst = row.qso.receivedRst = ReportOf(mode);
    return row;
}

// An empty result from BustCall means the error does not fit this call. The kind is changed along
// with the retry, so that the reported kind names the error really made.
void BustByKind(PlannedRecord& record, const std::string& truth, uint64_t pick)
{
    record.busted = BustCall(truth, record.kind, pick);
    if (record.busted.empty()) {
        record.kind = BustKind::Typo;
        record.busted = BustCall(truth, record.kind, pick);
    }
}

BustedContest WriteBustedLogs(const std::string& folder, const std::vector<std::string>& calls,
                              std::vector<std::vector<LoggedRow>>& rows, const std::vector<PlannedRecord>& planned,
                              const BustedLogLayout& layout)
{
    MakeFolders(folder);
    BustedContest result;
    std::vector<std::array<int, 2>> where(planned.size(), {-1, -1}); // record row, truth row
    std::vector<Qso> recordQso(planned.size());
    for (size_t x = 0; x < rows.size(); ++x) {
        // Sorts the caller's rows in place by the unclamped minute; clamping later cannot reverse
        // that order.
        std::stable_sort(rows[x].begin(), rows[x].end(),
                         [](const LoggedRow& l, const LoggedRow& r) { return l.logged < r.logged; });
        LogFile log;
        log.fileName = FileNameOfCall(calls[x]) + ".cbr";
        log.contest = layout.contest;
        log.station.call = calls[x];
        log.station.location = "DX";
        log.station.createdBy = layout.createdBy;
        // Counted after the station's fields are set, since empty ones give no line. Rows are
        // 0-based file lines: with 12 header lines the first QSO is row 12.
        const size_t header = HeaderLines(log).size();
        for (size_t i = 0; i < rows[x].size(); ++i) {
            LoggedRow& row = rows[x][i];
            // Each log's clock as it runs, from the contest's start.
            const int at = layout.startMinute + std::clamp(row.logged, layout.earliest, layout.latest);
            // With firstDay 3, minute 1500 becomes day 4, minute 60.
            row.qso.PlaceAt(layout.firstDay, at);
            log.qsos.push_back(row.qso);
            if (row.record >= 0)
                where[size_t(row.record)][row.isRecord ? 0 : 1] = int(header + i);
            if (row.isRecord)
                recordQso[size_t(row.record)] = row.qso;
        }
        WriteLog(folder, log);
        result.logFiles.push_back(log.fileName);
    }
    for (size_t r = 0; r < planned.size(); ++r) {
        const PlannedRecord& p = planned[r];
        BustedRecord b;
        b.kind = p.kind;
        b.recordLog = FileNameOfCall(calls[p.nilSide]) + ".cbr";
        b.recordRow = size_t(where[r][0]);
        // Stays -1 when no true row was logged, as for NoCounterpart.
        b.truthRow = where[r][1];
        b.truthCall = p.busted;
        // The logs above keep the default year, month and style, so a default LogFile formats the
        // record exactly as its line was written.
        const LogFile shell;
        b.record = FormatQso(recordQso[r], shell.year, shell.month, shell.style);
        b.correspondentLog = FileNameOfCall(recordQso[r].workedCall) + ".cbr";
        result.records.push_back(b);
    }
    return result;
}

} // namespace contest
