/*
 * In-memory versions of the view surfaces, which keep what the engine puts in them and answer its
 * message boxes from queues that a test fills beforehand. In the line list -1 stands for no
 * selection, and an index out of range throws before anything is changed. HeadlessView joins the
 * surfaces by pointers into itself, so the engine and the test look at the same objects.
 * ShowFolder reads the file names once, so files made later appear only after another call.
 */
#include "headless_surfaces.h"

#include "platform/file_system.h"
#include "platform/io_error.h"
#include "review/log_line.h"

namespace testing_support {

using platform::ListIndexError;

std::string_view HeadlessLineList::At(int index) const
{
    if (index < 0 || index >= Count())
        throw ListIndexError(index);
    return lines_[size_t(index)];
}

void HeadlessLineList::Insert(int index, std::string line)
{
    if (index < 0 || index > Count())
        throw ListIndexError(index);
    lines_.Insert(size_t(index), std::move(line));
    // The selection stays with its entry: with 2 selected, an insert at 2 moves that entry to 3
    // and the selection after it. With nothing selected the test fails, as the index is at least 0
    // here.
    if (selected_ >= index)
        ++selected_;
}

void HeadlessLineList::Delete(int index)
{
    if (index < 0 || index >= Count())
        throw ListIndexError(index);
    lines_.Erase(size_t(index));
    // Deleting the selected entry leaves nothing selected. Replacing entry 2 by Insert(2) and
    // Delete(3) therefore ends at -1, and the caller has to select 2 again.
    if (selected_ == index)
        selected_ = -1;
    else if (selected_ > index)
        --selected_;
}

void HeadlessLineList::Clear()
{
    lines_.Clear();
    selected_ = -1;
}

void HeadlessLineList::Assign(std::vector<std::string>&& lines)
{
    lines_.Assign(std::move(lines));
    selected_ = -1;
}

void HeadlessLineList::AssignBlock(std::shared_ptr<const platform::LineBlock> block)
{
    // The path is noted first, because the next line moves from `block`.
    blocksAssigned.push_back(block->Path());
    lines_.Assign(std::move(block));
    selected_ = -1;
}

void HeadlessLineList::SetSelectedIndex(int index)
{
    if (index < -1 || index >= Count())
        throw ListIndexError(index);
    selected_ = index;
}

int HeadlessLineList::IndexOfIgnoringCase(std::string_view text) const
{
    for (size_t i = 0; i < lines_.size(); ++i)
        if (platform::EqualsIgnoringAsciiCase(lines_[i], text))
            return int(i);
    return -1;
}

HeadlessCodeChoice::HeadlessCodeChoice() : selected_(review::kDefaultCodeIndex) {}

int HeadlessCodeChoice::Count() const
{
    return int(review::kReviewCodes.size());
}

std::string HeadlessCodeChoice::EntryAt(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    return std::string(review::kReviewCodes[size_t(index)]);
}

void HeadlessMessages::Information(std::string_view text, std::string_view caption)
{
    // The box is recorded before the callback runs, so onShow finds it as the last entry of
    // `shown`.
    shown.push_back({"information", std::string(text), std::string(caption)});
    if (onShow)
        onShow();
}

void HeadlessMessages::Error(std::string_view text)
{
    shown.push_back({"error", std::string(text), "Error"});
    if (onShow)
        onShow();
}

bool HeadlessMessages::Question(std::string_view text, std::string_view caption)
{
    shown.push_back({"question", std::string(text), std::string(caption)});
    if (onShow)
        onShow();
    // The queue is looked at after onShow, so the callback can still add the answer to this very
    // box.
    if (answers.empty())
        return false;
    const bool yes = answers.front();
    answers.erase(answers.begin());
    return yes;
}

int HeadlessMessages::Choose(std::string_view text, std::string_view caption, const std::vector<std::string>& names,
                             int escape)
{
    shown.push_back({"choice", std::string(text), std::string(caption)});
    std::string joined;
    // The names "Yes" and "No" become "Yes|No".
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : "|") + name;
    buttons.push_back(std::move(joined));
    if (onShow)
        onShow();
    if (choices.empty())
        return escape;
    const int choice = choices.front();
    choices.erase(choices.begin());
    return choice;
}

std::string HeadlessFileList::At(int index) const
{
    if (index < 0 || index >= Count())
        throw ListIndexError(index);
    return names[size_t(index)];
}

HeadlessView::HeadlessView()
{
    view.topLine = &topLine;
    view.logList = &logList;
    view.progress = &progress;
    view.codeChoice = &codeChoice;
    view.scratchList = &scratchList;
    view.messages = &messages;
    view.window = &window;
    view.pathText = &pathText;
    view.directory = &directory;
    view.fileList = &fileList;
}

void HeadlessView::ShowFolder(const std::string& folder)
{
    directory.path = folder;
    fileList.names = platform::ListFiles(folder);
    pathText.SetText(folder);
}

} // namespace testing_support
