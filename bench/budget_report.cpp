/*
 * Keeps benchmark results by name as they are reported, and judges figures against their limits in
 * a printed table. The reporter fills its map while the benchmarks run, so lookups belong after
 * the run. The table stores its rows as finished text with the verdict already taken; printing
 * only sizes the columns and counts the misses.
 */
#include "bench/budget_report.h"

#include <algorithm>
#include <cstdio>
#include <iomanip>
#include <sstream>

namespace bench {

void RecordingReporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
        // A failed run stores nothing, so Find gives null for a benchmark that only failed.
        if (run.error_occurred)
            continue;
        // A repeated benchmark is kept by its median; a single run as it is.
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        if (run.run_type == Run::RT_Aggregate && !median)
            continue;
        // The key leaves out suffixes such as "/real_time" and "/repeats:3" that the library adds
        // to the full name.
        std::string name = run.run_name.function_name;
        if (!run.run_name.args.empty())
            name += "/" + run.run_name.args;
        Measured& m = results_[name];
        // The adjusted time is per iteration in the run's own unit, and the multiplier is units
        // per second: 250 ms / 1000 = 0.25 s.
        m.seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        // The entry may hold an earlier run of the same name, whose counters must not linger.
        m.counters.clear();
        for (const auto& [key, counter] : run.counters)
            m.counters[key] = counter.value;
    }
    // The console still shows every run, also those not kept above.
    ConsoleReporter::ReportRuns(runs);
}

const Measured* RecordingReporter::Find(std::string_view name) const
{
    const auto it = results_.find(name);
    return it == results_.end() ? nullptr : &it->second;
}

namespace {

std::string Fixed(double value, int digits)
{
    std::ostringstream out;
    out << std::fixed << std::setprecision(digits) << value;
    return out.str();
}

} // namespace

void BudgetTable::AtMost(std::string what, std::string figure, std::string limit, double ratio, double budget)
{
    // The verdict uses the unrounded ratio: 1.504 against 1.5 prints as 1.50 and is a MISS.
    rows_.push_back({std::move(what), std::move(figure), std::move(limit), Fixed(ratio, 2),
                     "<= " + Fixed(budget, 2), ratio <= budget});
}

void BudgetTable::AtLeast(std::string what, std::string figure, std::string limit, double ratio, double budget)
{
    rows_.push_back({std::move(what), std::move(figure), std::move(limit), Fixed(ratio, 2),
                     ">= " + Fixed(budget, 2), ratio >= budget});
}

void BudgetTable::Missing(std::string what, std::string why)
{
    // Stored as not passed, so Print counts it as a miss.
    rows_.push_back({std::move(what), std::move(why), "", "-", "-", false});
}

int BudgetTable::Print(std::ostream& out) const
{
    size_t w[5] = {6, 6, 5, 5, 6};
    for (const Row& r : rows_) {
        w[0] = std::max(w[0], r.what.size());
        w[1] = std::max(w[1], r.figure.size());
        w[2] = std::max(w[2], r.limit.size());
        w[3] = std::max(w[3], r.ratio.size());
        w[4] = std::max(w[4], r.budget.size());
    }
    // setw holds for one insertion only, so each cell sets it anew.
    auto cell = [&out](const std::string& text, size_t width) { out << std::left << std::setw(int(width)) << text << "  "; };
    out << "\nBudgets\n";
    cell("figure", w[0]);
    cell("value", w[1]);
    cell("limit", w[2]);
    cell("ratio", w[3]);
    cell("budget", w[4]);
    out << "result\n";
    int misses = 0;
    for (const Row& r : rows_) {
        cell(r.what, w[0]);
        cell(r.figure, w[1]);
        cell(r.limit, w[2]);
        cell(r.ratio, w[3]);
        cell(r.budget, w[4]);
        out << (r.pass ? "PASS" : "MISS") << "\n";
        misses += r.pass ? 0 : 1;
    }
    out << std::flush;
    return misses;
}

std::string FormatSeconds(double seconds)
{
    // Tried from the largest unit down; zero ends as "0.00 ns".
    if (seconds >= 1)
        return Fixed(seconds, 3) + " s";
    if (seconds >= 1e-3)
        return Fixed(seconds * 1e3, 3) + " ms";
    if (seconds >= 1e-6)
        return Fixed(seconds * 1e6, 3) + " us";
    return Fixed(seconds * 1e9, 2) + " ns";
}

std::string FormatRate(double perSecond, std::string_view unit)
{
    if (perSecond >= 1e6)
        return Fixed(perSecond / 1e6, 2) + " M " + std::string(unit) + "/s";
    if (perSecond >= 1e3)
        return Fixed(perSecond / 1e3, 2) + " k " + std::string(unit) + "/s";
    return Fixed(perSecond, 2) + " " + std::string(unit) + "/s";
}

std::string FormatBytes(double bytes)
{
    // Steps of 1024, where FormatRate uses 1000: 1536 gives "1.5 KiB".
    if (bytes >= 1024.0 * 1024.0)
        return Fixed(bytes / (1024.0 * 1024.0), 2) + " MiB";
    if (bytes >= 1024.0)
        return Fixed(bytes / 1024.0, 1) + " KiB";
    return Fixed(bytes, 0) + " B";
}

} // namespace bench
