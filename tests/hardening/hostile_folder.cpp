/*
 * Builds the log lines and folders the hardening tests use, and drives the review engine with its
 * errors turned into text. Review passes each operation through Run, so a test compares strings
 * instead of catching exceptions. BigChangeFolder works out the bytes a log should hold before and
 * after Change, and KillAtRandomMoments checks interrupted runs against them. Each round there
 * must end in Restore, since the next one starts from the old bytes.
 */
#include "hostile_folder.h"

#include "support/temp_folder.h"
#include "platform/file_system.h"
#include "platform/safe_rewrite.h"
#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace hardening {

// Qso("05", "0702", "Q1AA", "Q2BB", "NIL_") gives "QSO:  3510 CW 2007-08-05 0702 Q1AA 599 001 Q2BB
// 599 010 ###  NIL_".
std::string Qso(std::string_view day, std::string_view time, std::string_view own, std::string_view worked,
                std::string_view code)
{
    std::string line = "QSO:  3510 CW 2007-08-";
    line.append(day).append(" ").append(time).append(" ").append(own).append(" 599 001 ");
    line.append(worked).append(" 599 010 ###  ").append(code);
    return line;
}

// Only these two error types become text; any other exception leaves Run and fails the test.
std::string Review::Run(void (*operation)(review::ReviewState&, const review::ViewSurfaces&))
{
    try {
        operation(state, view.view);
        return "";
    } catch (const platform::IoError& e) {
        return e.what();
    } catch (const platform::ListIndexError& e) {
        return e.what();
    }
}

std::string Review::Change(int line, int code)
{
    // A line the list refuses ends here with its error text, before ChangeDescription can touch a
    // file.
    try {
        view.logList.SetSelectedIndex(line);
    } catch (const platform::ListIndexError& e) {
        return e.what();
    }
    view.codeChoice.SetSelectedIndex(code);
    return Run(review::ChangeDescription);
}

bool Review::Completed() const
{
    return !view.messages.shown.empty() && view.messages.shown.back().text == review::kAllFilesChecked;
}

int Review::RunToEnd(int limit)
{
    int records = 0;
    // The press that reports completion is not counted, nor is a record already on show when the
    // loop begins.
    for (int i = 0; i < limit && !Completed(); ++i) {
        NextNil();
        if (!view.topLine.IsEmpty() && !Completed())
            ++records;
    }
    return records;
}

bool Symlink(const std::string& target, const std::string& link)
{
#if defined(_WIN32)
    (void)target, (void)link;
    return false; // see kNoSymlinks
#else
    return ::symlink(target.c_str(), link.c_str()) == 0;
#endif
}

std::vector<std::string> TemporaryLeftovers(const std::string& folder)
{
    std::vector<std::string> found;
    // Names keep their "missed/" part, so joining one to the folder gives a path that can be
    // removed.
    for (const std::string sub : {"", "missed/"})
        for (const std::string& name : testing_support::ListFolder(folder + "/" + sub))
            if (name.rfind(platform::kTemporaryPrefix, 0) == 0)
                found.push_back(sub + name);
    return found;
}

BigChangeFolder::BigChangeFolder(size_t logBytes)
{
    contest::BigLogOptions big;
    // Dividing by less than the real line length overshoots on purpose: 1,000,000 bytes asks for
    // 11,764 lines, about 1,047,000 bytes.
    big.lines = logBytes / 85; // about 89 bytes a line
    step = contest::WriteRecordStepFolder(folder.path(), big);
    oldLog = testing_support::ReadBytes(folder / step.correspondentLog);
    EXPECT_GE(oldLog.size(), logBytes);
    std::vector<std::string> lines = platform::ReadAllLines(folder / step.correspondentLog);
    // matchLine counts from one, the log list from zero.
    match = int(step.matchLine) - 1;
    std::string& line = lines[size_t(match)];
    // Everything from the marker on is replaced, as Change does it, so newLog can be compared byte
    // for byte.
    line = line.substr(0, line.find("### ")) + "###  CALL";
    newLog = testing_support::CrLf(lines);
    oldMissed = testing_support::ReadBytes(folder / step.missedList);
}

void BigChangeFolder::Restore() const
{
    folder.Write(step.correspondentLog, oldLog);
    folder.Write(step.missedList, oldMissed);
}

std::string BigChangeFolder::Missed() const
{
    // An erased list and an empty one both read as "".
    return testing_support::PathExists(folder / step.missedList) ? testing_support::ReadBytes(folder / step.missedList)
                                                                : "";
}

void BigChangeFolder::KillAtRandomMoments(const std::function<Ending(double delay)>& run, int tries, unsigned seed)
{
    // The unkilled run proves the expected result and gives the time span from which the kill
    // moments are drawn.
    const Ending whole = run(-1);
    ASSERT_TRUE(!whole.killed && whole.exitCode == 0) << "exit code " << whole.exitCode;
    ASSERT_EQ(testing_support::ReadBytes(folder / step.correspondentLog), newLog);
    ASSERT_EQ(Missed(), "");
    std::printf("Change of a %zu MB log takes %.3f s\n", oldLog.size() >> 20, whole.changeSeconds);
    Restore();

    std::mt19937 random(seed);
    // Some moments fall after the end, so both outcomes are seen.
    std::uniform_real_distribution<double> moment(0, whole.changeSeconds * 1.5);
    int oldSeen = 0, newSeen = 0, leftovers = 0;
    for (int i = 0; i < tries; ++i) {
        const double delay = moment(random);
        const Ending ending = run(delay);
        SCOPED_TRACE("try " + std::to_string(i) + ", killed after " + std::to_string(delay) + " s");
        // A child that finished before its kill must have succeeded.
        ASSERT_TRUE(ending.killed || ending.exitCode == 0) << "exit code " << ending.exitCode;

        const std::string log = testing_support::ReadBytes(folder / step.correspondentLog);
        const std::string missed = Missed();
        const bool logIsNew = log == newLog;
        EXPECT_TRUE(logIsNew || log == oldLog) << "log of " << log.size() << " bytes";
        // Change writes the log first, so an erased list is accepted only beside the new log.
        EXPECT_TRUE(missed == oldMissed || (logIsNew && missed.empty())) << missed;
        EXPECT_EQ(platform::ListFiles(folder.path()), (std::vector<std::string>{"q1aa.cbr", "q2bb.cbr"}));
        (logIsNew ? newSeen : oldSeen)++;

        // Leftovers are removed each round, so none is counted twice.
        const std::vector<std::string> left = Leftovers();
        leftovers += int(left.size());
        for (const std::string& name : left)
            std::filesystem::remove(testing_support::FsPath(folder / name));
        Restore();
    }
    std::printf("%d kills: %d left the old log, %d the new; %d temporary files left behind\n", tries, oldSeen,
                newSeen, leftovers);
}

#if defined(_WIN32)
std::wstring EnvironmentVariable(const wchar_t* name)
{
    // Windows limits a variable to 32,767 characters, so this holds the longest with its
    // terminator.
    std::wstring value(32768, L'\0');
    const DWORD n = ::GetEnvironmentVariableW(name, value.data(), DWORD(value.size()));
    // The call returns 0 on failure and the needed size when the buffer is too small; both give an
    // empty string.
    value.resize(n < value.size() ? n : 0);
    return value;
}

void* StartThisProgram(const wchar_t* test)
{
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    // The quotes keep a path with spaces whole, and CreateProcessW needs a command buffer it may
    // modify.
    std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=" + test + L" --gtest_also_run_disabled_tests";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    std::fflush(nullptr);
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child))
        return nullptr;
    ::CloseHandle(child.hThread);
    return child.hProcess;
}
#endif

} // namespace hardening
