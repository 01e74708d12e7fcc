/*
 * Keeps a list as runs, each a stretch of consecutive lines from a shared file block or from the
 * strings in owned_. An edit changes the runs and leaves the block untouched. Insert and Erase
 * first split at the index they are given, then renumber the runs after it, so starts stay
 * contiguous from 0 and FindRun can search them by halves.
 */
#include "review/line_sequence.h"

#include <algorithm>

namespace review {

// Needs i < size(): the first run starts at 0, so the search then ends past it and the subtraction
// cannot wrap. With starts 0, 5, 6 and i = 5 it gives run 1.
size_t LineSequence::FindRun(size_t i) const
{
    // The last run that begins at or before i.
    const auto after = std::upper_bound(runs_.begin(), runs_.end(), i,
                                        [](size_t index, const Run& run) { return index < run.start; });
    return size_t(after - runs_.begin()) - 1;
}

void LineSequence::Renumber(size_t from)
{
    size_t start = from == 0 ? 0 : runs_[from - 1].start + runs_[from - 1].count;
    for (size_t r = from; r < runs_.size(); ++r) {
        runs_[r].start = start;
        start += runs_[r].count;
    }
}

size_t LineSequence::SplitAt(size_t i)
{
    if (i == size_)
        return runs_.size();
    const size_t r = FindRun(i);
    Run& run = runs_[r];
    if (run.start == i)
        return r;
    // Copied before the insertion below, which may move the runs and leave the reference dangling.
    // Splitting start 10, first 40, count 8 at 13 leaves a count of 3 and a tail of start 13,
    // first 43, count 5.
    Run tail = run;
    const size_t head = i - run.start;
    run.count = head;
    tail.start = i;
    tail.first += head;
    tail.count -= head;
    runs_.insert(runs_.begin() + std::ptrdiff_t(r) + 1, tail);
    return r + 1;
}

void LineSequence::Insert(size_t i, std::string line)
{
    // The string goes to the end of owned_ whatever i is, so the indices held by other runs stay
    // valid.
    owned_.push_back(std::move(line));
    const size_t at = owned_.size() - 1;
    // Appending to a run of strings put in just before: the run grows.
    if (i > 0) {
        const size_t r = FindRun(i - 1);
        Run& run = runs_[r];
        if (!run.fromBlock && run.start + run.count == i && run.first + run.count == at) {
            ++run.count;
            ++size_;
            Renumber(r + 1);
            return;
        }
    }
    const size_t r = SplitAt(i);
    runs_.insert(runs_.begin() + std::ptrdiff_t(r), Run{i, at, 1, false});
    ++size_;
    Renumber(r + 1);
}

void LineSequence::Erase(size_t i)
{
    // The line now leads its run, so dropping it only moves first on by one.
    const size_t r = SplitAt(i);
    Run& run = runs_[r];
    // Any other string stays in owned_ until Clear, since removing it would shift the indices of
    // later ones.
    if (!run.fromBlock && run.first + run.count == owned_.size() && run.count == 1)
        owned_.pop_back(); // the string put in last goes with its line
    ++run.first;
    --run.count;
    --size_;
    if (run.count == 0)
        runs_.erase(runs_.begin() + std::ptrdiff_t(r));
    Renumber(r);
    if (size_ == 0)
        Clear();
}

void LineSequence::Clear()
{
    block_.reset();
    owned_.clear();
    runs_.clear();
    size_ = 0;
}

void LineSequence::Assign(std::vector<std::string>&& lines)
{
    Clear();
    owned_ = std::move(lines);
    size_ = owned_.size();
    if (size_ > 0)
        runs_.push_back(Run{0, 0, size_, false});
}

void LineSequence::Assign(std::shared_ptr<const platform::LineBlock> block)
{
    Clear();
    block_ = std::move(block);
    size_ = block_ ? block_->Count() : 0;
    if (size_ > 0)
        runs_.push_back(Run{0, 0, size_, true});
}

bool LineSequence::IsBlockUnchanged() const
{
    // A line taken out and put back with the same text still counts as a change, as it comes back
    // in a run of owned_.
    return block_ && runs_.size() == 1 && runs_[0].fromBlock && runs_[0].first == 0 && size_ == block_->Count();
}

std::vector<std::string> LineSequence::ToStrings() const
{
    std::vector<std::string> lines;
    lines.reserve(size_);
    for (size_t i = 0; i < size_; ++i)
        lines.emplace_back((*this)[i]);
    return lines;
}

std::string_view CtrlZTail(const platform::LineBlock* block)
{
    if (!block || block->Count() == 0)
        return {};
    // The text ends at the first Ctrl-Z, which comes after the last line,
    // at most its line end between them.
    const std::string_view bytes = block->Bytes();
    const size_t last = block->Count() - 1;
    const size_t from = size_t(block->LineData(last) - bytes.data()) + block->Line(last).size();
    const size_t at = bytes.find('\x1A', from);
    return at == std::string_view::npos ? std::string_view() : bytes.substr(at);
}

} // namespace review
