#include "hostile_folder.h"

#include "support/temp_folder.h"
#include "platform/safe_rewrite.h"
#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace hardening {

std::string Qso(std::string_view day, std::string_view time, std::string_view own, std::string_view worked,
                std::string_view code)
{
    std::string line = "QSO:  3510 CW 2007-08-";
    line.append(day).append(" ").append(time).append(" ").append(own).append(" 599 001 ");
    line.append(worked).append(" 599 010 ###  ").append(code);
    return line;
}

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
    for (const std::string sub : {"", "missed/"})
        for (const std::string& name : testing_support::ListFolder(folder + "/" + sub))
            if (name.rfind(platform::kTemporaryPrefix, 0) == 0)
                found.push_back(sub + name);
    return found;
}

BigChangeFolder::BigChangeFolder(size_t logBytes)
{
    contest::BigLogOptions big;
    big.lines = logBytes / 85; // about 89 bytes a line
    step = contest::WriteRecordStepFolder(folder.path(), big);
    oldLog = testing_support::ReadBytes(folder / step.correspondentLog);
    EXPECT_GE(oldLog.size(), logBytes);
    std::vector<std::string> lines = platform::ReadAllLines(folder / step.correspondentLog);
    match = int(step.matchLine) - 1;
    std::string& line = lines[size_t(match)];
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
    return testing_support::PathExists(folder / step.missedList) ? testing_support::ReadBytes(folder / step.missedList)
                                                                : "";
}

} // namespace hardening
