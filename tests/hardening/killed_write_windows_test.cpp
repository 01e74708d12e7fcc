// Killed writes on Windows: a child process (this program again) runs Change
// on a 50 MB log and is ended with TerminateProcess at moments drawn from a
// fixed seed across the time a whole Change takes; the checks after each
// kill are BigChangeFolder::KillAtRandomMoments's.

#include "hostile_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <windows.h>

namespace {

using namespace hardening;

constexpr size_t kLogBytes = 50u << 20;
constexpr int kTries = 20;
constexpr unsigned kSeed = 20070805;

// What the child finds in its environment: the folder, the line to change
// and the event it sets once Change begins.
constexpr const wchar_t* kFolderVariable = L"QUELLNOR_KILLED_WRITE_FOLDER";
constexpr const wchar_t* kMatchVariable = L"QUELLNOR_KILLED_WRITE_MATCH";
constexpr const wchar_t* kEventVariable = L"QUELLNOR_KILLED_WRITE_EVENT";
constexpr UINT kKilledCode = 137;

class KilledWrites : public testing::Test, protected BigChangeFolder {
protected:
    KilledWrites() : BigChangeFolder(kLogBytes) {}

    // Runs the search and then Change in a child (this program again, running
    // only KilledWriteChild); kills it `delay` seconds after Change began, or
    // lets it end when `delay` is negative.
    Ending RunChild(double delay)
    {
        const std::wstring eventName = L"quellnor-killed-write-" + std::to_wstring(::GetCurrentProcessId());
        const HANDLE ready = ::CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
        if (!ready)
            return {};
        ::SetEnvironmentVariableW(kFolderVariable, testing_support::FsPath(folder.path()).c_str());
        ::SetEnvironmentVariableW(kMatchVariable, std::to_wstring(match).c_str());
        ::SetEnvironmentVariableW(kEventVariable, eventName.c_str());
        const HANDLE child = StartThisProgram(L"KilledWriteChild.DISABLED_RunsChange");
        if (!child) {
            ::CloseHandle(ready);
            return {};
        }
        const HANDLE either[2] = {ready, child};
        const bool changing = ::WaitForMultipleObjects(2, either, FALSE, 120000) == WAIT_OBJECT_0;
        const auto begin = std::chrono::steady_clock::now();
        Ending outcome;
        if (changing && delay >= 0) {
            std::this_thread::sleep_for(std::chrono::duration<double>(delay));
            ::TerminateProcess(child, kKilledCode);
        }
        ::WaitForSingleObject(child, INFINITE);
        outcome.changeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        DWORD code = 0;
        ::GetExitCodeProcess(child, &code);
        outcome.killed = code == kKilledCode;
        outcome.exitCode = int(code);
        ::CloseHandle(child);
        ::CloseHandle(ready);
        return outcome;
    }
};

TEST_F(KilledWrites, LeaveTheOldOrTheNewContentAndNoLogBesideThem)
{
    KillAtRandomMoments([this](double delay) { return RunChild(delay); }, kTries, kSeed);
}

// The child of KilledWrites: runs only when that test starts it.
TEST(KilledWriteChild, DISABLED_RunsChange)
{
    const std::string folder = testing_support::FromFsPath(EnvironmentVariable(kFolderVariable));
    const int match = std::atoi(testing_support::FromFsPath(EnvironmentVariable(kMatchVariable)).c_str());
    Review review(folder);
    if (review.Start() != "" || review.LogList().size() <= size_t(match))
        std::_Exit(2);
    const HANDLE ready = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, EnvironmentVariable(kEventVariable).c_str());
    if (!ready || !::SetEvent(ready))
        std::_Exit(3);
    std::_Exit(review.Change(match).empty() ? 0 : 4);
}

} // namespace
