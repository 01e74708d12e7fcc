#pragma once

#include "review/review_state.h"

#include <functional>
#include <string>
#include <vector>

// The view surfaces without any window, for the engine's tests.
namespace testing_support {

class HeadlessTextLine : public review::TextLineSurface {
public:
    std::string Text() const override { return text_; }
    void SetText(std::string text) override { text_ = std::move(text); }
    bool IsEmpty() const override { return text_.empty(); }

private:
    std::string text_;
};

class HeadlessLineList : public review::LineListSurface {
public:
    int Count() const override { return int(lines_.size()); }
    std::string_view At(int index) const override;
    void Append(std::string line) override { lines_.Append(std::move(line)); }
    void Insert(int index, std::string line) override;
    void Delete(int index) override;
    void Clear() override;
    void Assign(std::vector<std::string>&& lines) override;
    void AssignBlock(std::shared_ptr<const platform::LineBlock> block) override;
    const review::LineSequence& Lines() const override { return lines_; }
    int SelectedIndex() const override { return selected_; }
    void SetSelectedIndex(int index) override;
    int IndexOfIgnoringCase(std::string_view text) const override;

    // The lines, each a string of its own.
    std::vector<std::string> lines() const { return lines_.ToStrings(); }
    // The logs read into the list, by their paths, oldest first.
    std::vector<std::string> blocksAssigned;

private:
    review::LineSequence lines_;
    int selected_ = -1;
};

class HeadlessProgress : public review::ProgressSurface {
public:
    void SetRange(int minimum, int maximum) override { min_ = minimum, max_ = maximum; }
    void SetPosition(int position) override { pos_ = position; }
    int Minimum() const override { return min_; }
    int Maximum() const override { return max_; }
    int Position() const override { return pos_; }

private:
    int min_ = 0, max_ = 100, pos_ = 0;
};

class HeadlessCodeChoice : public review::CodeChoiceSurface {
public:
    HeadlessCodeChoice();
    int Count() const override;
    int SelectedIndex() const override { return selected_; }
    void SetSelectedIndex(int index) override { selected_ = index; }
    std::string EntryAt(int index) const override;

private:
    int selected_;
};

// A box the engine showed: kind "information", "error" or "question".
struct ShownMessage {
    std::string kind;
    std::string text;
    std::string caption;
    bool operator==(const ShownMessage&) const = default;
};

class HeadlessMessages : public review::MessageSurface {
public:
    void Information(std::string_view text, std::string_view caption) override;
    void Error(std::string_view text) override;
    // Takes the next of `answers` (true for Yes); No when none is left.
    bool Question(std::string_view text, std::string_view caption) override;
    // Kind "choice", its buttons joined by "|" after the caption's text in
    // `buttons`; takes the next of `choices`, `escape` when none is left.
    int Choose(std::string_view text, std::string_view caption, const std::vector<std::string>& buttons,
               int escape) override;

    std::vector<ShownMessage> shown;
    std::vector<bool> answers;
    std::vector<int> choices;
    std::vector<std::string> buttons; // of each choice box, joined by "|"
    // What the view looked like when the last box was shown (see HeadlessView).
    std::function<void()> onShow;
};

class HeadlessWindow : public review::WindowSurface {
public:
    void RepaintNow() override
    {
        ++repaints;
        if (onRepaint)
            onRepaint();
    }
    bool WalkGoesOn() override
    {
        ++walkTurns;
        return !goOn || goOn();
    }
    int repaints = 0;
    // Runs at each repaint: lets a test look at the files at that moment.
    std::function<void()> onRepaint;
    // The turns a walk gave the window, and what the operator answers at
    // each: the walk goes on when there is no answer.
    int walkTurns = 0;
    std::function<bool()> goOn;
};

class HeadlessDirectory : public review::DirectorySurface {
public:
    std::string Path() const override { return path; }
    std::string path;
};

class HeadlessFileList : public review::FileListSurface {
public:
    int Count() const override { return int(names.size()); }
    std::string At(int index) const override;
    std::vector<std::string> names;
};

// All surfaces of both windows, wired together.
struct HeadlessView {
    HeadlessView();
    // `view` points into this object: a copy would point into the original.
    HeadlessView(const HeadlessView&) = delete;
    HeadlessView& operator=(const HeadlessView&) = delete;

    // Points the folder window at `folder`: directory view, file list (read
    // from the disk as the real file list does) and path text.
    void ShowFolder(const std::string& folder);

    review::ViewSurfaces surfaces() const { return view; }

    HeadlessTextLine topLine;
    HeadlessLineList logList;
    HeadlessProgress progress;
    HeadlessCodeChoice codeChoice;
    HeadlessLineList scratchList;
    HeadlessMessages messages;
    HeadlessWindow window;
    HeadlessTextLine pathText;
    HeadlessDirectory directory;
    HeadlessFileList fileList;
    review::ViewSurfaces view;
};

} // namespace testing_support
