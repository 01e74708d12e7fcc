#pragma once

#include "platform/io_error.h"
#include "review/log_line.h"
#include "review/review_state.h"

#include <gtest/gtest.h>

// What the engine relies on of the view surfaces, checked the same way on
// every implementation of them: the headless one and the widgets.
namespace testing_support {

inline void ExpectListIndexError(const std::function<void()>& call, const std::string& text)
{
    try {
        call();
        ADD_FAILURE() << "expected \"" << text << "\"";
    } catch (const platform::ListIndexError& e) {
        EXPECT_EQ(e.what(), text);
    }
}

// `list` must be empty when given.
inline void CheckLineListContract(review::LineListSurface& list)
{
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.SelectedIndex(), -1);
    ExpectListIndexError([&] { list.At(0); }, "List index out of bounds (0)");
    ExpectListIndexError([&] { list.At(-1); }, "List index out of bounds (-1)");

    list.Append("b");
    list.Append("d");
    list.Insert(0, "a");
    list.Insert(2, "c");
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.At(0), "a");
    EXPECT_EQ(list.At(1), "b");
    EXPECT_EQ(list.At(2), "c");
    EXPECT_EQ(list.At(3), "d");
    ExpectListIndexError([&] { list.At(4); }, "List index out of bounds (4)");

    list.SetSelectedIndex(2);
    EXPECT_EQ(list.SelectedIndex(), 2);
    // Replacing the selected entry the way Change does keeps the index.
    list.Insert(2, "C");
    list.Delete(3);
    list.SetSelectedIndex(2);
    EXPECT_EQ(list.At(2), "C");
    EXPECT_EQ(list.SelectedIndex(), 2);
    list.Delete(0);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.At(0), "b");

    // Raw bytes survive untouched.
    const std::string raw("\x00\xB9\xE6\x7F\t \xFF", 7);
    list.Append(raw);
    EXPECT_EQ(list.At(list.Count() - 1), raw);

    // Whole entries, ASCII letter case ignored, first match counted from the start.
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.SelectedIndex(), -1);
    list.Append("Q1AA ");
    list.Append("q2bb");
    list.Append("Q2BB");
    list.Append("Q2BB/P");
    EXPECT_EQ(list.IndexOfIgnoringCase("Q2BB"), 1);
    EXPECT_EQ(list.IndexOfIgnoringCase("q2bb_p"), -1);
    EXPECT_EQ(list.IndexOfIgnoringCase("Q1AA"), -1);
    EXPECT_EQ(list.IndexOfIgnoringCase("q2bb/p"), 3);
    EXPECT_EQ(list.IndexOfIgnoringCase(""), -1);
    list.Append("");
    EXPECT_EQ(list.IndexOfIgnoringCase(""), 4);

    std::vector<std::string> lines{"x", "y", "z"};
    list.SetSelectedIndex(1);
    list.Assign(std::move(lines));
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.At(2), "z");
    EXPECT_EQ(list.SelectedIndex(), -1);
    list.SetSelectedIndex(-1);
    EXPECT_EQ(list.SelectedIndex(), -1);
}

// A list given a file's block: its lines are the block's, and lines put in
// and taken out anywhere, as Change and undo and any caller may, leave it
// as a plain list of strings would be. `list` may hold anything when given.
inline void CheckBlockListContract(review::LineListSurface& list)
{
    const std::string bytes("START-OF-LOG: 3.0\r\nQSO: one\rQSO: two\nstill two\r\n\r\nQSO: \xB9\r\nEND", 61);
    list.SetSelectedIndex(list.Count() > 0 ? 0 : -1);
    list.AssignBlock(platform::LineBlock::FromBytes(bytes));
    std::vector<std::string> model{"START-OF-LOG: 3.0", "QSO: one", "QSO: two\nstill two", "", "QSO: \xB9", "END"};
    EXPECT_EQ(list.SelectedIndex(), -1);
    ASSERT_NE(list.Lines().Block(), nullptr);
    EXPECT_TRUE(list.Lines().IsBlockUnchanged());
    const auto same = [&](const char* after) {
        ASSERT_EQ(list.Count(), int(model.size())) << after;
        for (size_t i = 0; i < model.size(); ++i)
            ASSERT_EQ(list.At(int(i)), model[i]) << after << ", line " << i;
        ASSERT_EQ(list.Lines().ToStrings(), model) << after;
    };
    same("the block given");
    ExpectListIndexError([&] { list.At(6); }, "List index out of bounds (6)");

    // Replacing a line the way Change does, and back the way undo does.
    list.Insert(2, "QSO: two ###  CALL");
    list.Delete(3);
    model[2] = "QSO: two ###  CALL";
    same("a line replaced");
    EXPECT_FALSE(list.Lines().IsBlockUnchanged());
    list.Insert(2, "QSO: two\nstill two");
    list.Delete(3);
    model[2] = "QSO: two\nstill two";
    same("the line put back");

    // Any mix of puts and takes, at the ends and between.
    unsigned seed = 12345;
    const auto next = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int step = 0; step < 300; ++step) {
        const unsigned what = next(3);
        if (what == 0 || model.empty()) {
            const size_t at = next(unsigned(model.size()) + 1);
            const std::string line = "put " + std::to_string(step);
            list.Insert(int(at), line);
            model.insert(model.begin() + std::ptrdiff_t(at), line);
        } else if (what == 1) {
            const size_t at = next(unsigned(model.size()));
            list.Delete(int(at));
            model.erase(model.begin() + std::ptrdiff_t(at));
        } else {
            list.Append("appended " + std::to_string(step));
            model.push_back("appended " + std::to_string(step));
        }
        same(("step " + std::to_string(step)).c_str());
    }
    EXPECT_EQ(list.IndexOfIgnoringCase(model.back()), int(model.size()) - 1);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Lines().Block(), nullptr);
}

// `choice` must be as the main window creates it.
inline void CheckCodeChoiceContract(review::CodeChoiceSurface& choice)
{
    ASSERT_EQ(choice.Count(), int(review::kReviewCodes.size()));
    for (int i = 0; i < choice.Count(); ++i)
        EXPECT_EQ(choice.EntryAt(i), review::kReviewCodes[size_t(i)]) << "entry " << i;
    EXPECT_EQ(choice.SelectedIndex(), review::kDefaultCodeIndex);
    EXPECT_EQ(choice.EntryAt(choice.SelectedIndex()), "CALL");
    EXPECT_EQ(choice.EntryAt(-1), "");
    choice.SetSelectedIndex(-1);
    EXPECT_EQ(choice.SelectedIndex(), -1);
    choice.SetSelectedIndex(0);
    EXPECT_EQ(choice.EntryAt(choice.SelectedIndex()), "????");
}

inline void CheckTextLineContract(review::TextLineSurface& line)
{
    line.Clear();
    EXPECT_TRUE(line.IsEmpty());
    const std::string raw("QSO: \xB9\xE6 ###  NIL_");
    line.SetText(raw);
    EXPECT_FALSE(line.IsEmpty());
    EXPECT_EQ(line.Text(), raw);
    line.Clear();
    EXPECT_TRUE(line.IsEmpty());
    EXPECT_EQ(line.Text(), "");
}

inline void CheckProgressContract(review::ProgressSurface& bar)
{
    bar.SetRange(0, 7);
    bar.SetPosition(3);
    EXPECT_EQ(bar.Minimum(), 0);
    EXPECT_EQ(bar.Maximum(), 7);
    EXPECT_EQ(bar.Position(), 3);
    bar.SetRange(0, 0);
    bar.SetPosition(0);
    EXPECT_EQ(bar.Maximum(), 0);
    EXPECT_EQ(bar.Position(), 0);
}

} // namespace testing_support
