#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// Budgets: each figure is compared with its limit, measured in the same run,
// and the ratio is printed with its budget and PASS or MISS.
namespace bench {

// One benchmark's result: seconds per iteration (the median when the
// benchmark was repeated) and its counters.
struct Measured {
    double seconds = 0;
    std::map<std::string, double> counters;
};

// The console output of Google Benchmark, keeping every result for the
// budget table printed at the end.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    // The result of the benchmark named `name` (with its arguments, as in
    // "BM_RecordStep/20000"); null when it was not run.
    const Measured* Find(std::string_view name) const;

private:
    std::map<std::string, Measured, std::less<>> results_;
};

class BudgetTable {
public:
    // A figure that may be at most `budget` times its limit.
    void AtMost(std::string what, std::string figure, std::string limit, double ratio, double budget);
    // A figure that must reach at least `budget` times its limit.
    void AtLeast(std::string what, std::string figure, std::string limit, double ratio, double budget);
    // A figure that could not be measured in this run.
    void Missing(std::string what, std::string why);

    // Prints the table; gives the number of budgets missed or not measured.
    int Print(std::ostream& out) const;

private:
    struct Row {
        std::string what, figure, limit, ratio, budget;
        bool pass;
    };
    std::vector<Row> rows_;
};

// "1.23 ms", "45.6 us": a duration for the table.
std::string FormatSeconds(double seconds);
// "12.3 M lines/s" and the like.
std::string FormatRate(double perSecond, std::string_view unit);
std::string FormatBytes(double bytes);

} // namespace bench
