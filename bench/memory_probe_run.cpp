/*
 * Starts the probe with its standard output on a pipe, gathers all it prints until the pipe
 * closes, then waits for its exit and picks the figures out of the text by their keys. A failed
 * start, a bad exit, a missing expected text or a missing peak raises; the other figures stay at
 * -1 when not printed.
 */
#include "bench/memory_probe_run.h"

#include <cstdlib>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bench {

namespace {

long Field(const std::string& text, const std::string& key)
{
    // The newline in front ties the key to a line's start, so "VmHWM" does not match inside
    // "ChangeVmHWM".
    const std::string line = "\n" + key + " ";
    const auto at = ("\n" + text).find(line);
    if (at == std::string::npos)
        return -1;
    // For "VmHWM 5120", at is 0 and the offset 7 - 1 = 6, where the digits begin.
    return std::strtol(text.c_str() + at + line.size() - 1, nullptr, 10);
}

} // namespace

ProbeResult RunMemoryProbe(const std::string& probe, const std::vector<std::string>& args, const std::string& expect)
{
    int out[2];
    if (::pipe(out) != 0)
        throw std::runtime_error("pipe failed");
    std::vector<std::string> all = {probe};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers reach into the strings of all, which must stay unchanged until the spawn.
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, probe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        throw std::runtime_error("cannot start " + probe);
    }
    ProbeResult result;
    char chunk[4096];
    // End of file comes only once the parent's own write end is closed too.
    for (ssize_t got; (got = ::read(out[0], chunk, sizeof chunk)) > 0;)
        result.text.append(chunk, size_t(got));
    ::close(out[0]);
    // Waited for after the reading, since a child blocked on a full pipe would never exit.
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the memory probe failed: " + result.text);
    if (!expect.empty() && result.text.find(expect) == std::string::npos)
        throw std::runtime_error("the memory probe did not show the log (" + expect + "): " + result.text);
    result.peakKiB = Field(result.text, "VmHWM");
    result.residentKiB = Field(result.text, "VmRSS");
    result.changePeakKiB = Field(result.text, "ChangeVmHWM");
    result.changeResidentKiB = Field(result.text, "ChangeVmRSS");
    if (result.peakKiB < 0)
        throw std::runtime_error("the memory probe gave no peak: " + result.text);
    return result;
}

std::string MemoryProbePath(const char* argv0)
{
    std::string self = argv0;
    const auto slash = self.find_last_of('/');
    // "build/operator_bench" gives "build/quellnor_memory_probe"; a bare name gives
    // "./quellnor_memory_probe".
    return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/quellnor_memory_probe";
}

} // namespace bench
