#pragma once

#include "platform/line_block.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace review {

// The lines of a list: the lines of a file as one block (see
// platform::LineBlock), with lines put in and taken out beside it. Lines
// of the block are views into it; only lines put in are strings of their
// own. The list is kept as runs of consecutive lines, each of the block
// or of the strings put in, so that a list read from a file and changed in
// a few places costs the block and a few runs.
class LineSequence {
public:
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // 0 <= i < size().
    std::string_view operator[](size_t i) const
    {
        const Run& run = RunOf(i);
        const size_t at = run.first + (i - run.start);
        return run.fromBlock ? block_->Line(at) : std::string_view(owned_[at]);
    }

    // 0 <= i <= size().
    void Insert(size_t i, std::string line);
    void Append(std::string line) { Insert(size_, std::move(line)); }
    // 0 <= i < size().
    void Erase(size_t i);
    void Clear();
    void Assign(std::vector<std::string>&& lines);
    // Every line of the block, in its order.
    void Assign(std::shared_ptr<const platform::LineBlock> block);

    // The block the lines came from (null when they came from none), and
    // whether the list still holds exactly its lines.
    const std::shared_ptr<const platform::LineBlock>& Block() const { return block_; }
    bool IsBlockUnchanged() const;

    // Each line as a string of its own.
    std::vector<std::string> ToStrings() const;

private:
    struct Run {
        size_t start = 0; // index in the list of its first line
        size_t first = 0; // index in the block or in owned_
        size_t count = 0;
        bool fromBlock = false;
    };
    const Run& RunOf(size_t i) const
    {
        if (runs_.size() == 1)
            return runs_[0];
        return runs_[FindRun(i)];
    }
    size_t FindRun(size_t i) const;
    // Splits the run holding line i so that a run begins at i; gives its
    // place in runs_ (runs_.size() when i == size()).
    size_t SplitAt(size_t i);
    void Renumber(size_t from);

    std::shared_ptr<const platform::LineBlock> block_;
    std::vector<std::string> owned_;
    std::vector<Run> runs_;
    size_t size_ = 0;
};

// The bytes of the block's file from its Ctrl-Z on, none when it holds no
// Ctrl-Z: what its lines do not show, and what a rewrite of its lines
// writes back after them. Nothing for no block.
std::string_view CtrlZTail(const platform::LineBlock* block);

} // namespace review
