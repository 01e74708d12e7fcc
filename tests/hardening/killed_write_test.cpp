// Killed writes: a child process runs Change on a 50 MB log and is killed
// with SIGKILL at moments drawn from a fixed seed across the time a whole
// Change takes. After every kill the log holds its old or its new content
// byte for byte, the missed list likewise (and never the new one beside an
// old log), and the file list shows no leftover file as a log.

#include "hostile_folder.h"

#include "platform/file_system.h"
#include "platform/safe_rewrite.h"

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
        folder.Write("q1aa.cbr", CrLf({"START-OF-LOG: 3.0", Qso("05", "0702", "Q1AA", "Q2BB", "NIL_"), "END-OF-LOG:"}));
        lines = {"START-OF-LOG: 3.0", Qso("05", "0705", "Q2BB", "Q1AB", "????")};
        for (size_t size = 0; size < kLogBytes;) {
            const int minute = int(lines.size() % 1440);
            char time[8];
            std::snprintf(time, sizeof time, "%02d%02d", minute / 60, minute % 60);
            lines.push_back(Qso("06", time, "Q2BB", "Q" + std::to_string(lines.size()) + "ZZ", "_OK_"));
            size += lines.back().size() + 2;
        }
        lines.push_back("END-OF-LOG:");
        oldLog = CrLf(lines);
        std::vector<std::string> changed = lines;
        changed[1] = Qso("05", "0705", "Q2BB", "Q1AB", "CALL");
        newLog = CrLf(changed);
        oldMissed = "Q2BB\r\nQ9ZZ\r\n";
        newMissed = "Q9ZZ\r\n";
        Restore();
    }

    void Restore()
    {
        folder.Write("q2bb.cbr", oldLog);
        folder.Write("missed/q1ab.err", oldMissed);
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
            if (review.Start() != "" || review.view.logList.SelectedIndex() != 1)
                std::_Exit(2);
            if (::write(ready[1], "c", 1) != 1)
                std::_Exit(3);
            std::_Exit(review.Change(1).empty() ? 0 : 4);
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
    std::vector<std::string> lines;
    std::string oldLog, newLog, oldMissed, newMissed;
};

TEST_F(KilledWrites, LeaveTheOldOrTheNewContentAndNoLogBesideThem)
{
    const Outcome whole = RunChild(-1);
    ASSERT_TRUE(WIFEXITED(whole.status) && WEXITSTATUS(whole.status) == 0) << "status " << whole.status;
    ASSERT_EQ(ReadBytes(folder / "q2bb.cbr"), newLog);
    ASSERT_EQ(ReadBytes(folder / "missed/q1ab.err"), newMissed);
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

        const std::string log = ReadBytes(folder / "q2bb.cbr");
        const std::string missed = ReadBytes(folder / "missed/q1ab.err");
        const bool logIsNew = log == newLog;
        EXPECT_TRUE(logIsNew || log == oldLog) << "log of " << log.size() << " bytes";
        EXPECT_TRUE(missed == oldMissed || (logIsNew && missed == newMissed)) << missed;
        EXPECT_EQ(platform::ListFiles(folder.path()), (std::vector<std::string>{"q1aa.cbr", "q2bb.cbr"}));
        EXPECT_EQ(platform::ListFiles(folder / "missed"), std::vector<std::string>{"q1ab.err"});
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
