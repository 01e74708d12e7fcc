#pragma once

#include "bench/budget_report.h"

#include <functional>

namespace bench {

// The main() of a benchmark of the windows. On the offscreen platform unless
// QT_QPA_PLATFORM names another, with Google Benchmark's arguments and a Qt
// application: `prepare` writes the fixtures, the benchmarks named on the
// command line run with their figures recorded, and `report` prints the
// budgets and gives the number missed. Exit status 0 when none was missed, 2
// when some were, 1 for an argument not understood or a step that failed.
int RunWindowBenchmarks(int argc, char** argv, const std::function<void()>& prepare,
                        const std::function<int(const RecordingReporter&)>& report);

} // namespace bench
