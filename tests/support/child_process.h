#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

// Runs `body` in a forked child and gives its exit code (128 + the signal
// when it was killed). For what must not touch the test process itself:
// a lower resource limit, or another user's rights.
inline int RunInChild(const std::function<int()>& body)
{
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        int code = 99;
        try {
            code = body();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "child: unexpected exception: %s\n", e.what());
        } catch (...) {
        }
        std::fflush(nullptr);
        std::_Exit(code);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

// Gives up root for `nobody` in a child process; false when not possible.
inline bool BecomeNobody()
{
    constexpr gid_t kNogroup = 65534;
    constexpr uid_t kNobody = 65534;
    return ::setgroups(0, nullptr) == 0 && ::setgid(kNogroup) == 0 && ::setuid(kNobody) == 0;
}

} // namespace testing_support
