// Killed writes on Windows: a child process (this program again) runs Change
// on a 50 MB log and is ended with TerminateProcess at moments drawn from a
// fixed seed across the time a whole Change takes. After every kill the log holds its old or its new content
// byte for byte, the missed list is there unchanged or erased (never erased
// beside an old log), and the file list shows no leftover file as a log.

#include "hostile_folder.h"

#include "platform/file_system.h"
#include "platform/safe_rewrite.h"
#include "platform/text_file.h"
#include "tools/contest_generator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

#include <windows.h>

namespace {

using namespace hardening;
using testing_support::ReadBytes;

constexpr size_t kLogBytes = 50u << 20;
constexpr int kTries = 20;
constexpr unsigned kSeed = 20070805;

struct Outcome {
    bool killed = false;
    int exitCode = -1;        // when it ended by itself
    double changeSeconds = 0; // from the start of Change to the child's end
};

// What the child finds in its environment: the folder, the line to change
// and the event it sets once Change begins.
constexpr const wchar_t* kFolderVariable = L"QUELLNOR_KILLED_WRITE_FOLDER";
constexpr const wchar_t* kMatchVariable = L"QUELLNOR_KILLED_WRITE_MATCH";
constexpr const wchar_t* kEventVariable = L"QUELLNOR_KILLED_WRITE_EVENT";
constexpr UINT kKilledCode = 137;

std::wstring Variable(const wchar_t* name)
{
    wchar_t value[32768];
    const DWORD n = ::GetEnvironmentVariableW(name, value, 32768);
    return std::wstring(value, n < 32768 ? n : 0);
}

class KilledWrites : public testing::Test, protected BigChangeFolder {
protected:
    KilledWrites() : BigChangeFolder(kLogBytes) {}

    // Runs the search and then Change in a child (this program again, running
    // only KilledWriteChild); kills it `delay` seconds after Change began, or
    // lets it end when `delay` is negative.
    Outcome RunChild(double delay)
    {
        const std::wstring eventName = L"quellnor-killed-write-" + std::to_wstring(::GetCurrentProcessId());
        const HANDLE ready = ::CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
        if (!ready)
            return {};
        ::SetEnvironmentVariableW(kFolderVariable, testing_support::FsPath(folder.path()).c_str());
        ::SetEnvironmentVariableW(kMatchVariable, std::to_wstring(match).c_str());
        ::SetEnvironmentVariableW(kEventVariable, eventName.c_str());
        wchar_t self[MAX_PATH] = {};
        ::GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring command = L"\"" + std::wstring(self) +
                               L"\" --gtest_filter=KilledWriteChild.DISABLED_RunsChange --gtest_also_run_disabled_tests";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION child{};
        std::fflush(nullptr);
        if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child)) {
            ::CloseHandle(ready);
            return {};
        }
        const HANDLE either[2] = {ready, child.hProcess};
        const bool changing = ::WaitForMultipleObjects(2, either, FALSE, 120000) == WAIT_OBJECT_0;
        const auto begin = std::chrono::steady_clock::now();
        Outcome outcome;
        if (changing && delay >= 0) {
            std::this_thread::sleep_for(std::chrono::duration<double>(delay));
            ::TerminateProcess(child.hProcess, kKilledCode);
        }
        ::WaitForSingleObject(child.hProcess, INFINITE);
        outcome.changeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        DWORD code = 0;
        ::GetExitCodeProcess(child.hProcess, &code);
        outcome.killed = code == kKilledCode;
        outcome.exitCode = int(code);
        ::CloseHandle(child.hThread);
        ::CloseHandle(child.hProcess);
        ::CloseHandle(ready);
        return outcome;
    }
};

TEST_F(KilledWrites, LeaveTheOldOrTheNewContentAndNoLogBesideThem)
{
    const Outcome whole = RunChild(-1);
    ASSERT_TRUE(!whole.killed && whole.exitCode == 0) << "exit code " << whole.exitCode;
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
        ASSERT_TRUE(outcome.killed || outcome.exitCode == 0) << "exit code " << outcome.exitCode;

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
            std::remove((folder / name).c_str());
        Restore();
    }
    std::printf("%d kills: %d left the old log, %d the new; %d temporary files left behind\n", kTries, oldSeen,
                newSeen, leftovers);
}

// The child of KilledWrites: runs only when that test starts it.
TEST(KilledWriteChild, DISABLED_RunsChange)
{
    const std::string folder = testing_support::FromFsPath(Variable(kFolderVariable));
    const int match = std::atoi(testing_support::FromFsPath(Variable(kMatchVariable)).c_str());
    Review review(folder);
    if (review.Start() != "" || review.LogList().size() <= size_t(match))
        std::_Exit(2);
    const HANDLE ready = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, Variable(kEventVariable).c_str());
    if (!ready || !::SetEvent(ready))
        std::_Exit(3);
    std::_Exit(review.Change(match).empty() ? 0 : 4);
}

} // namespace
