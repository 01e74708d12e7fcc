#pragma once

#include "platform/line_block.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace review {

// The time of each line of a block as its QSO line gives it, made in one
// pass over the lines on first need and kept with the block (see
// platform::LineBlock::Derived): the positioning and the likely matches
// then tell the lines far from a record in time by one number each,
// without reading them again.
class EntryTimes {
public:
    // Not a QSO line (its first four characters are not "QSO:").
    static constexpr std::int32_t kNotQso = INT32_MIN;
    // A QSO line whose date and time fields (as FieldWalk gives them) are
    // no valid 'YYYY-MM-DD' and 'HHMM', or lie beyond what a number holds:
    // whoever reads it reads the line itself.
    static constexpr std::int32_t kUnread = INT32_MIN + 1;

    static const EntryTimes& Of(const platform::LineBlock& block);
    // The file read into a block as platform::LineBlock::Read reads it, its
    // entry times made in the same pass as its line ends and kept with it.
    static std::shared_ptr<const platform::LineBlock> ReadBlock(std::string_view path);

    size_t Count() const { return minutes_.size(); }
    // Minutes since 1970-01-01 00:00 of line i's date and time (as Moment
    // gives them), else kNotQso or kUnread.
    std::int32_t At(size_t i) const { return minutes_[i]; }
    static bool IsMoment(std::int32_t value) { return value > kUnread; }

    // For the passes that look at few of a log's lines, by their times:
    // the first line from `from` on, before `end`, whose time lies in
    // [low, high] or is `also`; and the first whose time lies outside
    // [low, high]. `end` when there is none.
    size_t NextWithin(size_t from, size_t end, std::int32_t low, std::int32_t high, std::int32_t also) const;
    size_t NextOutside(size_t from, size_t end, std::int32_t low, std::int32_t high) const;

    EntryTimes() = default;
    EntryTimes(const EntryTimes&) = delete;
    EntryTimes& operator=(const EntryTimes&) = delete;
    EntryTimes(EntryTimes&&) = default;
    // Its memory is kept for the next block's times (see ReadBlock).
    ~EntryTimes();

private:
    explicit EntryTimes(const platform::LineBlock& block);
    friend class EntryTimesMaker;
    friend class EntryTimesVisitor;
    std::vector<std::int32_t> minutes_;
};

} // namespace review
