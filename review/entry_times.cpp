#include "review/entry_times.h"

#include "review/cabrillo_time.h"
#include "review/leading_fields.h"
#include "review/log_line.h"
#include "review/qso_fields.h"

#include <algorithm>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace review {

namespace {

// The memory of the times of the last block let go, kept for the next
// block read: a fresh vector's pages are each faulted in, cleared and
// charged by the kernel as the times are written, at every log shown.
class SpareMinutes {
public:
    static constexpr size_t kMaxCount = size_t(16) << 20; // 64 MiB

    // Never destroyed: a block may be let go while the program ends.
    static SpareMinutes& Instance()
    {
        static SpareMinutes* const spare = new SpareMinutes;
        return *spare;
    }

    // An empty vector with room for `need` times.
    std::vector<std::int32_t> Take(size_t need)
    {
        std::vector<std::int32_t> taken;
        {
            const std::lock_guard lock(mutex_);
            if (kept_.capacity() >= need && kept_.capacity() / 4 <= need + 4096)
                taken.swap(kept_);
        }
        taken.clear();
        taken.reserve(need);
        return taken;
    }
    void Keep(std::vector<std::int32_t>& minutes)
    {
        if (minutes.capacity() == 0 || minutes.capacity() > kMaxCount)
            return;
        std::vector<std::int32_t> old;
        const std::lock_guard lock(mutex_);
        old.swap(kept_);
        kept_.swap(minutes);
    }

private:
    std::mutex mutex_;
    std::vector<std::int32_t> kept_;
};

} // namespace

EntryTimes::~EntryTimes()
{
    SpareMinutes::Instance().Keep(minutes_);
}

class EntryTimesMaker {
public:
    EntryTimes operator()(const platform::LineBlock& block) const { return EntryTimes(block); }
};

// The minute of each line as it is told, appended to the times.
class EntryTimesVisitor final : public platform::LineVisitor {
public:
    explicit EntryTimesVisitor(std::vector<std::int32_t>& minutes) : minutes_(minutes) {}

    void Begin(std::uint64_t bytes) override
    {
        // Room for a line of every 16 bytes: the pages never written to
        // are never made resident, and a file of shorter lines grows it.
        minutes_ = SpareMinutes::Instance().Take(size_t(bytes / 16 + 1));
    }

    void Visit(size_t index, std::string_view line) override
    {
        (void)index; // the lines come in order
        minutes_.push_back(MinuteOf(line));
    }
    void VisitLines(size_t first, const std::string_view* lines, size_t count) override
    {
        (void)first;
        // The batch's room made at once, its times written in place.
        const size_t at = minutes_.size();
        minutes_.resize(at + count);
        std::int32_t* out = minutes_.data() + at;
        for (size_t i = 0; i < count; ++i)
            out[i] = MinuteOf(lines[i]);
    }

private:
    [[gnu::always_inline]] std::int32_t MinuteOf(std::string_view line)
    {
        if (!IsQsoLine(line))
            return EntryTimes::kNotQso;
        // The fields FieldWalk gives: the reader gives the same when it
        // knows them.
        LeadingFields lead = reader_.Read(line);
        std::string_view date = lead.date, time = lead.time;
        if (!lead.known) {
            FieldWalk walk(line);
            const WhenFields when = ReadWhen(walk);
            date = when.date;
            time = when.time;
        }
        // Moment(date, time), the date's part taken from the line before
        // when the texts are alike.
        const int minute = MinuteOfDay(time);
        if (minute < 0 || date.size() != 10)
            return EntryTimes::kUnread;
        if (lastDayStart_ < 0 || !SameDate(date, std::string_view(lastDate_, 10))) {
            const std::int64_t dayStart = Moment(date, "0000");
            if (dayStart < 0)
                return EntryTimes::kUnread;
            std::copy(date.begin(), date.end(), lastDate_);
            lastDayStart_ = dayStart;
        }
        const std::int64_t moment = lastDayStart_ + minute;
        return moment > INT32_MAX ? EntryTimes::kUnread : std::int32_t(moment);
    }

    std::vector<std::int32_t>& minutes_;
    LeadingFieldReader reader_;
    // The lines of a log mostly share their date with the line before: its
    // minute 0 is kept with its text (the valid dates only).
    char lastDate_[10] = {};
    std::int64_t lastDayStart_ = -1;
};

EntryTimes::EntryTimes(const platform::LineBlock& block)
{
    const size_t count = block.Count();
    minutes_.reserve(count);
    EntryTimesVisitor visitor(minutes_);
    for (size_t i = 0; i < count; ++i)
        visitor.Visit(i, block.Line(i));
}

std::shared_ptr<const platform::LineBlock> EntryTimes::ReadBlock(std::string_view path)
{
    auto times = std::make_shared<EntryTimes>();
    EntryTimesVisitor visitor(times->minutes_);
    std::shared_ptr<const platform::LineBlock> block = platform::LineBlock::Read(path, visitor);
    block->Keep<EntryTimes>(std::move(times));
    return block;
}

namespace {

// The times are looked at sixteen at a time: those that a pass stops at
// are rare, so each step of sixteen mostly stops at none.
constexpr size_t kStep = 16;

#if defined(__SSE2__)
// The bits of the times from `at` on that lie outside [low, high].
[[gnu::always_inline]] inline __m128i Outside(const std::int32_t* at, __m128i low, __m128i high)
{
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return _mm_or_si128(_mm_cmpgt_epi32(low, x), _mm_cmpgt_epi32(x, high));
}
#endif

} // namespace

size_t EntryTimes::NextWithin(size_t from, size_t end, std::int32_t low, std::int32_t high, std::int32_t also) const
{
    const std::int32_t* const t = minutes_.data();
#if defined(__SSE2__)
    const __m128i lows = _mm_set1_epi32(low), highs = _mm_set1_epi32(high), alsos = _mm_set1_epi32(also);
    const __m128i all = _mm_set1_epi32(-1);
    for (; from + kStep <= end; from += kStep) {
        // A lane stops where it is within, or is `also`.
        __m128i stops = _mm_setzero_si128();
        for (size_t j = 0; j < kStep; j += 4) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + from + j));
            stops = _mm_or_si128(stops, _mm_xor_si128(Outside(t + from + j, lows, highs), all));
            stops = _mm_or_si128(stops, _mm_cmpeq_epi32(x, alsos));
        }
        if (_mm_movemask_epi8(stops) != 0)
            break;
    }
#endif
    for (; from < end; ++from)
        if ((t[from] >= low && t[from] <= high) || t[from] == also)
            return from;
    return end;
}

size_t EntryTimes::NextOutside(size_t from, size_t end, std::int32_t low, std::int32_t high) const
{
    const std::int32_t* const t = minutes_.data();
#if defined(__SSE2__)
    const __m128i lows = _mm_set1_epi32(low), highs = _mm_set1_epi32(high);
    for (; from + kStep <= end; from += kStep) {
        __m128i stops = _mm_setzero_si128();
        for (size_t j = 0; j < kStep; j += 4)
            stops = _mm_or_si128(stops, Outside(t + from + j, lows, highs));
        if (_mm_movemask_epi8(stops) != 0)
            break;
    }
#endif
    for (; from < end; ++from)
        if (t[from] < low || t[from] > high)
            return from;
    return end;
}

const EntryTimes& EntryTimes::Of(const platform::LineBlock& block)
{
    return block.Derived<EntryTimes>(EntryTimesMaker());
}

} // namespace review
