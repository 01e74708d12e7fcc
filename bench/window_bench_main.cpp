/*
 * Runs a benchmark program's steps in a fixed order, with the caller's two callbacks and the
 * benchmarks between them sharing one try block and one live QApplication.
 */
#include "bench/window_bench_main.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <exception>
#include <iostream>

namespace bench {

int RunWindowBenchmarks(int argc, char** argv, const std::function<void()>& prepare,
                        const std::function<int(const RecordingReporter&)>& report)
{
    // Qt reads this when the QApplication is constructed, so it must be set before then.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    benchmark::Initialize(&argc, argv);
    // Initialize has already removed the flags it knows from argv.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QApplication application(argc, argv);
    try {
        prepare();
        RecordingReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
        const int misses = report(reporter);
        // Three misses still exit with 2, not 3.
        return misses == 0 ? 0 : 2;
    } catch (const std::exception& e) {
        std::cerr << "benchmark failed: " << e.what() << "\n";
        return 1;
    }
}

} // namespace bench
