#pragma once

#include "platform/io_error.h"
#include "review/review.h"
#include "support/headless_surfaces.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

// What the engine's tests of a review run share: a real folder in a
// temporary directory, the headless windows pointed at it, and a state of
// its own for each test.
namespace review_testing {

using testing_support::CrLf;
using testing_support::ReadBytes;
using testing_support::ShownMessage;

// An annotated QSO line of day 2007-08-`day` as the cross-check writes it:
// two blanks after "QSO:" and after the number signs.
inline std::string Qso(std::string_view day, std::string_view time, std::string_view own,
                       std::string_view worked, std::string_view code, std::string_view sent = "001",
                       std::string_view received = "010")
{
    std::string line = "QSO:  3510 CW 2007-08-";
    line.append(day).append(" ").append(time).append(" ").append(own).append(" 599 ");
    line.append(sent).append(" ").append(worked).append(" 599 ").append(received);
    line.append(" ###  ").append(code);
    return line;
}

inline std::string Header(std::string_view call)
{
    return "START-OF-LOG: 3.0\r\nCALLSIGN: " + std::string(call) + "\r\n";
}

// Names a table's cases after their labels, with every byte that gtest does
// not take in a name turned into "_".
struct LabelName {
    template <class Info>
    std::string operator()(const Info& info) const
    {
        std::string name = std::to_string(info.index) + "_" + std::string(info.param.label);
        for (char& c : name)
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
                c = '_';
        return name;
    }
};

inline const ShownMessage kAllFilesCheckedBox{"information", "All files checked!", "Informacja"};

// Runs `call` and checks that it raises the platform's I/O error with
// `code` and `text`.
template <class Call>
void ExpectIoError(Call&& call, int code, std::string_view text)
{
    try {
        call();
        ADD_FAILURE() << "expected the I/O error \"" << text << "\"";
    } catch (const platform::IoError& e) {
        EXPECT_EQ(e.code(), code);
        EXPECT_EQ(std::string_view(e.what()), text);
    }
}

class ReviewRun : public testing::Test {
protected:
    // The folder window shows the temporary folder.
    void ShowFolder() { view.ShowFolder(folder.path()); }

    void Start() { review::Start(state, view.view); }
    void NextNil() { review::NextNil(state, view.view); }
    void Change() { review::ChangeDescription(state, view.view); }

    std::vector<std::string> LogList() const { return view.logList.lines(); }
    int Selected() const { return view.logList.SelectedIndex(); }
    std::string TopLine() const { return view.topLine.Text(); }
    const std::vector<ShownMessage>& Shown() const { return view.messages.shown; }
    std::string Bytes(std::string_view name) const { return ReadBytes(folder / name); }

    // Selects the log-list entry equal to `line`.
    void Select(const std::string& line)
    {
        for (int i = 0; i < int(LogList().size()); ++i) {
            if (LogList()[size_t(i)] == line) {
                view.logList.SetSelectedIndex(i);
                return;
            }
        }
        FAIL() << "not in the log list: " << line;
    }

    testing_support::TempFolder folder;
    testing_support::HeadlessView view;
    review::ReviewState state;
};

} // namespace review_testing
