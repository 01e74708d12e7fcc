// Killed writes: a child process runs Change on a 50 MB log and is killed
// with SIGKILL at moments drawn from a fixed seed across the time a whole
// Change takes. After every kill the log holds its old or its new content
// byte for byte, the missed list is there unchanged or erased (never erased
// beside an old log), and the file list shows no leftover file as a log.

#include "hostile_folder.h"

#include "platform/file_system.h"
#include "platform/safe_rewrite.h"
#include "platform/text_file.h"
#include "tools/contest_generator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace hardening;
using testing_support::CrLf;
using testing_support::ListFolder;
using testing_support::ReadBytes;
using testing_support::TempFolder;

constexpr size_t kLogBytes = 50u << 20;
constexpr int kTries = 20;
constexpr unsigned kSeed = 20070805;

struct Outcome {
    int status = -1;       // as waitpid gives it
    double changeSeconds = 0; // from the start of Change to the child's end
};

class KilledWrites : public testing::Test {
protected:
    void SetUp() override
    {
        // Q1AA's record names Q2BB, whose 50 MB log holds the match.
        contest::BigLogOptions big;
        big.lines = kLogBytes / 85; // about 89 bytes a line
        step = contest::WriteRecordStepFolder(folder.path(), big);
        oldLog = ReadBytes(folder / step.correspondentLog);
        ASSERT_GE(oldLog.size(), kLogBytes);
        std::vector<std::string> lines = platform::ReadAllLines(folder / step.correspondentLog);
        match = int(step.matchLine) - 1;
        std::string& line = lines[size_t(match)];
        line = line.substr(0, line.find("### ")) + "###  CALL";
        newLog = CrLf(lines);
        oldMissed = ReadBytes(folder / step.missedList); // its only entry is Q2BB: Change erases it
    }

    void Restore()
    {
        folder.Write(step.correspondentLog, oldLog);
        folder.Write(step.missedList, oldMissed);
    }

    // The missed list's bytes, or "" once it is erased.
    std::string Missed() const
    {
        return testing_support::PathExists(folder / step.missedList) ? ReadBytes(folder / step.missedList) : "";
    }

    // Runs the search and then Change in a child; kills it `delay` seconds
    // after Change began, or lets it end when `delay` is negative.
    Outcome RunChild(double delay)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return {};
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            Review review(folder.path());
            if (review.Start() != "" || review.LogList().size() <= size_t(match))
                std::_Exit(2);
            if (::write(ready[1], "c", 1) != 1)
                std::_Exit(3);
            std::_Exit(review.Change(match).empty() ? 0 : 4);
        }
        ::close(ready[1]);
        Outcome outcome;
        char byte;
        const bool changing = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        const auto begin = std::chrono::steady_clock::now();
        if (changing && delay >= 0) {
            std::this_thread::sleep_for(std::chrono::duration<double>(delay));
            ::kill(pid, SIGKILL);
        }
        while (::waitpid(pid, &outcome.status, 0) < 0) {
        }
        outcome.changeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        return outcome;
    }

    // Files beginning with the temporary prefix, in the folder and in `missed`.
    std::vector<std::string> Leftovers() const
    {
        std::vector<std::string> found;
        for (const std::string sub : {"", "missed/"})
            for (const std::string& name : ListFolder(folder / sub))
                if (name.rfind(platform::kTemporaryPrefix, 0) == 0)
                    found.push_back(sub + name);
        return found;
    }

    TempFolder folder;
    contest::RecordStep step;
    int match = 0;
    std::string oldLog, newLog, oldMissed;
};

TEST_F(KilledWrites, LeaveTheOldOrTheNewContentAndNoLogBesideThem)
{
    const Outcome whole = RunChild(-1);
    ASSERT_TRUE(WIFEXITED(whole.status) && WEXITSTATUS(whole.status) == 0) << "status " << whole.status;
    ASSERT_EQ(ReadBytes(folder / step.correspondentLog), newLog);
    ASSERT_EQ(Missed(), "");
    std::printf("Change of a %zu MB log takes %.3f s\n", oldLog.size() >> 20, whole.changeSeconds);
    Restore();

    std::mt19937 random(kSeed);
    // Some moments fall after the end, so both outcomes are seen.
    std::uniform_real_distribution<double> moment(0, whole.changeSeconds * 1.5);
    int oldSeen = 0, newSeen = 0, leftovers = 0;
    for (int i = 0; i < kTries; ++i) {
        const double delay = moment(random);
        const Outcome outcome = RunChild(delay);
        SCOPED_TRACE("try " + std::to_string(i) + ", killed after " + std::to_string(delay) + " s");
        ASSERT_TRUE(WIFSIGNALED(outcome.status) || (WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 0))
            << "status " << outcome.status;

        const std::string log = ReadBytes(folder / step.correspondentLog);
        const std::string missed = Missed();
        const bool logIsNew = log == newLog;
        EXPECT_TRUE(logIsNew || log == oldLog) << "log of " << log.size() << " bytes";
        EXPECT_TRUE(missed == oldMissed || (logIsNew && missed.empty())) << missed;
        EXPECT_EQ(platform::ListFiles(folder.path()), (std::vector<std::string>{"q1aa.cbr", "q2bb.cbr"}));
        (logIsNew ? newSeen : oldSeen)++;

        const std::vector<std::string> left = Leftovers();
        leftovers += int(left.size());
        for (const std::string& name : left)
            ::unlink((folder / name).c_str());
        Restore();
    }
    std::printf("%d kills: %d left the old log, %d the new; %d temporary files left behind\n", kTries, oldSeen,
                newSeen, leftovers);
}

} // namespace
