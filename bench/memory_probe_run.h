#pragma once

#include <string>
#include <vector>

// Running the memory probe (quellnor_memory_probe) in a child process and
// reading what it printed.
namespace bench {

struct ProbeResult {
    std::string text;        // all it printed
    long peakKiB = -1;       // VmHWM once the windows (and the log) are shown
    long residentKiB = -1;   // VmRSS then
    // With "change": the peak from the Change's start and the resident
    // memory after it.
    long changePeakKiB = -1;
    long changeResidentKiB = -1;
};

// Runs the probe with `args`; raises std::runtime_error when it fails or
// when its output lacks `expect`.
ProbeResult RunMemoryProbe(const std::string& probe, const std::vector<std::string>& args,
                           const std::string& expect = {});

// The probe beside the benchmark program started as `argv0`.
std::string MemoryProbePath(const char* argv0);

} // namespace bench
