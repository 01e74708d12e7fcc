// Each log's clock against the whole folder, learnt in one pass over the
// logs' bytes.
//
// The pass reads each log a piece at a time and looks at each QSO line
// once. The fields it needs (frequency, mode, date, time, the two calls,
// the code) lie where the field rules find them, and those rules look only
// at where a line has blanks, other characters up to 0x20 and '#': lines
// of one log mostly share that layout, so the places of the fields are
// taken from a line of the same layout seen before, and the field rules
// walk only the lines of a layout not met yet. Each log is learnt apart
// from the others (on one of a few threads) into a part of its own: its
// calls given numbers as they are met in it (a flat table of their folded
// texts), its matched QSOs sorted into runs by the worked call's place in
// the order of the calls' texts. The parts are joined in the order of the
// logs on one thread: the calls given the folder's numbers, then
// renumbered in the order of their texts, which keeps each run sorted, and
// the QSOs of a pair of logs are joined by walking those sorted runs side
// by side. The medians come from counts of the few minutes a difference
// can take. Nothing of it depends on which thread learnt which log.

#include "review/clock_offset.h"

#include "platform/file_system.h"
#include "platform/file_tail.h"
#include "platform/text_file.h"
#include "review/band_plan.h"
#include "review/cabrillo_time.h"
#include "review/log_line.h"
#include "review/qso_fields.h"

#include <algorithm>
#include <atomic>
#include <array>
#include <bit>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Where the compiler can build one function for AVX2 and the processor is
// asked at run time, the pass takes the masks thirty-two bytes a step.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(_WIN32)
#define QUELLNOR_AVX2_CLOCKS 1
#include <immintrin.h>
#endif

namespace review {

namespace {

using platform::EqualsIgnoringAsciiCase;

constexpr std::uint32_t kNone = ~std::uint32_t(0);
// A matched QSO counts when its two lines lie so close in time.
constexpr int kFarthest = 180;
// Differences within this of the median agree with it.
constexpr int kAgree = 2;

// --- Short texts ---------------------------------------------------------------

// A text of up to 16 bytes as two words, zero beyond its end: compared and
// hashed without a loop over its bytes.
constexpr size_t kShort = 16;
struct Short {
    std::uint64_t lo = 0, hi = 0;
    std::uint32_t size = kNone; // kNone: no text
    bool operator==(const Short&) const = default;
};

// The text at `p` of `n` bytes (n <= kShort). With `padded`, kShort bytes
// may be read from `p`, and two loads take them.
[[gnu::always_inline]] inline Short ShortOf(const char* p, size_t n, bool padded)
{
    Short s;
    s.size = std::uint32_t(n);
    if (padded && std::endian::native == std::endian::little) {
        std::memcpy(&s.lo, p, 8);
        std::memcpy(&s.hi, p + 8, 8);
        if (n < 8) {
            s.lo &= n == 0 ? 0 : ~std::uint64_t(0) >> (64 - 8 * n);
            s.hi = 0;
        } else if (n < 16) {
            s.hi &= n == 8 ? 0 : ~std::uint64_t(0) >> (64 - 8 * (n - 8));
        }
        return s;
    }
    char bytes[kShort] = {};
    if (n != 0)
        std::memcpy(bytes, p, n);
    std::memcpy(&s.lo, bytes, 8);
    std::memcpy(&s.hi, bytes + 8, 8);
    return s;
}

// The eight bytes with 'a' to 'z' made upper case, the others kept.
[[gnu::always_inline]] inline std::uint64_t UpperWord(std::uint64_t x)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    const std::uint64_t low7 = x & ~kHighs;
    const std::uint64_t fromA = low7 + kOnes * (0x80 - 'a'); // high bit where the byte is 'a' or more
    const std::uint64_t pastZ = low7 + kOnes * (0x7F - 'z'); // high bit where it is past 'z'
    const std::uint64_t lower = fromA & ~pastZ & ~x & kHighs;
    return x ^ (lower >> 2);
}

[[gnu::always_inline]] inline Short Folded(Short s)
{
    // Only bytes 0x60 to 0x7F and 0xE0 to 0xFF (bits 5 and 6 set) can be
    // lower-case letters; calls mostly have none.
    constexpr std::uint64_t kBit6 = 0x4040404040404040ull;
    if (((s.lo & s.lo << 1) | (s.hi & s.hi << 1)) & kBit6) {
        s.lo = UpperWord(s.lo);
        s.hi = UpperWord(s.hi);
    }
    return s;
}

std::string Upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = platform::UpperAscii(c);
    return out;
}

// Texts by number: the short ones as they are, the long ones (size kLong)
// by their place (lo) in `longs`.
struct TextList {
    static constexpr std::uint32_t kLong = kNone - 1;
    std::vector<Short> byId;
    std::vector<std::string> longs;

    // The numbers in the order of their texts: of the short texts by their
    // words, then of the long ones. Two lists of the same texts give them
    // in the same order, whatever numbers they gave.
    std::vector<std::uint32_t> ByText() const
    {
        // The short texts sorted by their words where they lie, the long
        // ones after them.
        struct Keyed {
            std::uint64_t lo, hi;
            std::uint32_t size, id;
        };
        std::vector<Keyed> shorts;
        std::vector<std::uint32_t> order;
        shorts.reserve(byId.size());
        order.reserve(byId.size());
        for (std::uint32_t id = 0; id < byId.size(); ++id) {
            const Short& x = byId[id];
            if (x.size != kLong)
                shorts.push_back(Keyed{x.lo, x.hi, x.size, id});
        }
        std::sort(shorts.begin(), shorts.end(), [](const Keyed& x, const Keyed& y) {
            return x.lo != y.lo ? x.lo < y.lo : x.hi != y.hi ? x.hi < y.hi : x.size < y.size;
        });
        for (const Keyed& k : shorts)
            order.push_back(k.id);
        const size_t firstLong = order.size();
        for (std::uint32_t id = 0; id < byId.size(); ++id)
            if (byId[id].size == kLong)
                order.push_back(id);
        std::sort(order.begin() + std::ptrdiff_t(firstLong), order.end(), [this](std::uint32_t a, std::uint32_t b) {
            return longs[size_t(byId[a].lo)] < longs[size_t(byId[b].lo)];
        });
        return order;
    }
    // Whether text `a` comes before text `b` in the order ByText gives.
    bool Before(std::uint32_t a, std::uint32_t b) const
    {
        const Short& x = byId[a];
        const Short& y = byId[b];
        if ((x.size == kLong) != (y.size == kLong))
            return y.size == kLong;
        if (x.size == kLong)
            return longs[size_t(x.lo)] < longs[size_t(y.lo)];
        return x.lo != y.lo ? x.lo < y.lo : x.hi != y.hi ? x.hi < y.hi : x.size < y.size;
    }
    // Text `id` of `other` added as the next number here.
    void Add(const TextList& other, std::uint32_t id)
    {
        Short s = other.byId[id];
        if (s.size == kLong) {
            s.lo = longs.size();
            longs.push_back(other.longs[size_t(other.byId[id].lo)]);
        }
        byId.push_back(s);
    }
};

// Texts, letter case ignored, each given the next number when first met.
class TextIds {
public:
    TextIds() : slots_(64), shift_(64 - 6) {}

    // The number of `folded` (upper case, as Folded gives it).
    [[gnu::always_inline]] std::uint32_t Intern(const Short& folded)
    {
        Slot* const slots = slots_.data();
        const size_t mask = slots_.size() - 1;
        for (size_t i = SlotOf(folded);; i = (i + 1) & mask) {
            Slot& s = slots[i];
            if (s.text.size == kNone) {
                s = Slot{folded, count_++};
                if (2 * ++used_ > slots_.size())
                    Grow();
                return count_ - 1;
            }
            if (s.text == folded)
                return s.id;
        }
    }
    // The number of any text.
    std::uint32_t Intern(std::string_view text)
    {
        if (text.size() <= kShort)
            return Intern(Folded(ShortOf(text.data(), text.size(), false)));
        const auto [at, added] = long_.try_emplace(Upper(text), count_);
        if (added)
            ++count_;
        return at->second;
    }
    std::uint32_t Find(std::string_view text) const
    {
        if (text.size() > kShort) {
            const auto at = long_.find(Upper(text));
            return at == long_.end() ? kNone : at->second;
        }
        const Short folded = Folded(ShortOf(text.data(), text.size(), false));
        for (size_t i = SlotOf(folded);; i = (i + 1) & (slots_.size() - 1)) {
            const Slot& s = slots_[i];
            if (s.text.size == kNone)
                return kNone;
            if (s.text == folded)
                return s.id;
        }
    }
    std::uint32_t Count() const { return count_; }
    // The texts by number.
    TextList List() const
    {
        TextList list;
        list.byId.resize(count_);
        for (const Slot& s : slots_)
            if (s.text.size != kNone)
                list.byId[s.id] = s.text;
        for (const auto& [text, id] : long_) {
            list.byId[id] = Short{std::uint64_t(list.longs.size()), 0, TextList::kLong};
            list.longs.push_back(text);
        }
        return list;
    }
    // Each text of `list` given a number, in the order of the list: their
    // numbers here by their numbers there.
    std::vector<std::uint32_t> InternAll(const TextList& list)
    {
        std::vector<std::uint32_t> of(list.byId.size());
        for (size_t id = 0; id < of.size(); ++id) {
            const Short& s = list.byId[id];
            of[id] = s.size == TextList::kLong ? Intern(std::string_view(list.longs[size_t(s.lo)])) : Intern(s);
        }
        return of;
    }
    // No text, the memory kept for the next (unless it grew much).
    void Clear()
    {
        if (slots_.size() > kKeptSlots) {
            *this = TextIds();
            return;
        }
        std::fill(slots_.begin(), slots_.end(), Slot{});
        used_ = 0;
        count_ = 0;
        long_.clear();
    }

private:
    struct Slot {
        Short text;
        std::uint32_t id = kNone;
    };
    static constexpr size_t kKeptSlots = size_t(1) << 16;
    size_t SlotOf(const Short& s) const
    {
        std::uint64_t h = s.lo * 0x9E3779B97F4A7C15ull ^ (s.hi + s.size) * 0xC2B2AE3D27D4EB4Full;
        h ^= h >> 29;
        h *= 0xD6E8FEB86659FD93ull;
        return size_t(h >> shift_);
    }
    void Grow()
    {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        --shift_;
        for (const Slot& s : old) {
            if (s.text.size == kNone)
                continue;
            size_t i = SlotOf(s.text);
            while (slots_[i].text.size != kNone)
                i = (i + 1) & (slots_.size() - 1);
            slots_[i] = s;
        }
    }

    std::vector<Slot> slots_;
    unsigned shift_; // a hash's top bits give its slot
    size_t used_ = 0;
    std::uint32_t count_ = 0;
    std::unordered_map<std::string, std::uint32_t> long_;
};

// --- Line layouts --------------------------------------------------------------

// Where a field lies in its line; size 0 for an empty field.
struct Span {
    std::uint32_t at = 0, size = 0;
};

Span SpanOf(std::string_view line, std::string_view field)
{
    if (field.empty())
        return {};
    return {std::uint32_t(field.data() - line.data()), std::uint32_t(field.size())};
}

// The fields of a QSO line the clocks read, as the field rules find them:
// the frequency aligned as ReadQso takes it, the mode, date, time and the
// two calls within the QSO part, and the code after the first marker.
struct Spans {
    Span freq, mode, date, time, own, worked, code;
};

Spans SpansOf(std::string_view line)
{
    const QsoPart qso(line);
    FieldWalk walk(line);
    const WhenFields when = ReadWhen(walk);
    const CallFields calls = ReadCalls(walk);
    Spans s;
    s.freq = SpanOf(line, AlignedFrequency(qso.Text()));
    s.mode = SpanOf(line, qso.Field(when.mode));
    s.date = SpanOf(line, qso.Field(when.date));
    s.time = SpanOf(line, qso.Field(when.time));
    s.own = SpanOf(line, qso.Field(calls.ownCall));
    s.worked = SpanOf(line, qso.Field(calls.workedCall));
    s.code = SpanOf(line, CodeOf(line));
    return s;
}

// Bit i of each mask for character i of a line of up to kWidth bytes: a
// blank, a character up to 0x20, a '#'. The field rules' steps (the field
// walk's takes, drops and trims, the first marker, the aligned frequency,
// the code) depend on nothing else, so two lines of equal size and masks
// have their fields at the same places.
constexpr size_t kWidth = 128;
struct Masks {
    std::uint64_t blank[2] = {}, low[2] = {}, hash[2] = {};
};
struct Classes {
    Masks masks;
    std::uint32_t size = kNone;
    bool operator==(const Classes& o) const
    {
        return size == o.size && masks.blank[0] == o.masks.blank[0] && masks.blank[1] == o.masks.blank[1] &&
               masks.low[0] == o.masks.low[0] && masks.low[1] == o.masks.low[1] && masks.hash[0] == o.masks.hash[0] &&
               masks.hash[1] == o.masks.hash[1];
    }
    size_t Slot(size_t slots) const
    {
        const std::uint64_t h =
            (masks.blank[0] ^ masks.blank[1] * 0x9E3779B97F4A7C15ull ^ masks.hash[1] ^ size) * 0xC2B2AE3D27D4EB4Full;
        return size_t(h >> 40) & (slots - 1);
    }
};

// The masks of a line of `n` bytes from masks of kWidth bytes.
[[gnu::always_inline]] inline Classes ClassesOf(const Masks& m, size_t n)
{
    Classes c;
    c.size = std::uint32_t(n);
    const std::uint64_t keep0 = n >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << n) - 1;
    const std::uint64_t keep1 = n <= 64 ? 0 : n >= 128 ? ~std::uint64_t(0) : (std::uint64_t(1) << (n - 64)) - 1;
    c.masks.blank[0] = m.blank[0] & keep0;
    c.masks.blank[1] = m.blank[1] & keep1;
    c.masks.low[0] = m.low[0] & keep0;
    c.masks.low[1] = m.low[1] & keep1;
    c.masks.hash[0] = m.hash[0] & keep0;
    c.masks.hash[1] = m.hash[1] & keep1;
    return c;
}

// The masks of the kWidth bytes at `p`, sixteen at a time: of the first
// kHeadWidth, where most lines end, then of the others.
constexpr size_t kHeadWidth = 96;
struct NarrowMasks {
    // The first kHeadWidth bytes, then the others.
    [[gnu::always_inline]] static void Head(const char* p, Masks& m)
    {
#if defined(__SSE2__)
        Chunk<0>(p, m);
        Chunk<1>(p, m);
        Chunk<2>(p, m);
        Chunk<3>(p, m);
        Chunk<4>(p, m);
        Chunk<5>(p, m);
#else
        Bytes(p, m, 0, kHeadWidth);
#endif
    }
    [[gnu::always_inline]] static void Tail(const char* p, Masks& m)
    {
#if defined(__SSE2__)
        Chunk<6>(p, m);
        Chunk<7>(p, m);
#else
        Bytes(p, m, kHeadWidth, kWidth);
#endif
    }
#if !defined(__SSE2__)
    static void Bytes(const char* p, Masks& m, size_t from, size_t to)
    {
        for (size_t i = from; i < to; ++i) {
            const unsigned char x = static_cast<unsigned char>(p[i]);
            const std::uint64_t bit = std::uint64_t(1) << (i & 63);
            if (x == ' ')
                m.blank[i >> 6] |= bit;
            if (x <= 0x20)
                m.low[i >> 6] |= bit;
            if (x == '#')
                m.hash[i >> 6] |= bit;
        }
    }
#endif
#if defined(__SSE2__)
    template <int K>
    [[gnu::always_inline]] static void Chunk(const char* p, Masks& m)
    {
        const __m128i blank = _mm_set1_epi8(' ');
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * K));
        constexpr int kWord = K / 4, kShift = 16 * (K % 4);
        m.blank[kWord] |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, blank)))) << kShift;
        m.low[kWord] |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(x, blank), x)))) << kShift;
        m.hash[kWord] |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8('#'))))) << kShift;
    }
#endif
};

#if defined(QUELLNOR_AVX2_CLOCKS)
// The same, thirty-two bytes at a time.
struct WideMasks {
    [[gnu::target("avx2")]] static void Head(const char* p, Masks& m)
    {
        Chunk<0>(p, m);
        Chunk<1>(p, m);
        Chunk<2>(p, m);
    }
    [[gnu::target("avx2")]] static void Tail(const char* p, Masks& m) { Chunk<3>(p, m); }
    template <int K>
    [[gnu::always_inline, gnu::target("avx2")]] static void Chunk(const char* p, Masks& m)
    {
        const __m256i blank = _mm256_set1_epi8(' ');
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * K));
        constexpr int kWord = K / 2, kShift = 32 * (K % 2);
        m.blank[kWord] |= std::uint64_t(std::uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, blank)))) << kShift;
        m.low[kWord] |=
            std::uint64_t(std::uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(x, blank), x))))
            << kShift;
        m.hash[kWord] |= std::uint64_t(std::uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, _mm256_set1_epi8('#')))))
                         << kShift;
    }
};

bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

inline bool IsOk(std::string_view code)
{
    return code.size() == 4 && code[0] == '_' && (code[1] | 0x20) == 'o' && (code[2] | 0x20) == 'k' && code[3] == '_';
}

// --- The matched QSOs ----------------------------------------------------------

// One line coded "_OK_" that a matched QSO can rest on.
struct Entry {
    std::uint32_t worked; // the worked call's number
    std::uint32_t bandMode;
    std::int32_t moment; // minutes since 1970-01-01
};
// The same while its log is read, with its own call's number (or, when
// runs of one call are put together, its log).
struct Pending {
    Entry entry;
    std::uint32_t tag;
};

// A log's QSOs with one own call, in the order of the worked call.
struct Run {
    std::uint32_t own = kNone;
    std::uint32_t log = kNone;             // the log of all its lines, unless `logs` is set
    Entry* entries = nullptr;              // in a block of EntryBlocks; every one is written
    std::unique_ptr<std::uint32_t[]> logs; // each line's log, for the lines of several logs
    size_t size = 0;
    const Entry* begin() const { return entries; }
    const Entry* end() const { return entries + size; }
    std::uint32_t LogOf(const Entry* e) const { return logs ? logs[e - begin()] : log; }
};

// The blocks the runs' entries lie in, each held by the part of the log
// whose run it was made for, then by the joining, until the clocks are
// taken.
using Blocks = std::vector<std::unique_ptr<Entry[]>>;

// Room for runs, taken from blocks of kBlock entries one after another:
// the runs of the logs one thread reads lie side by side, a learning asks
// the C library for a few blocks (not for a run a log) and lets them go at
// once, and a block's memory is touched only where entries are written
// (its entries are not cleared first).
class EntryBlocks {
public:
    static constexpr size_t kBlock = size_t(1) << 16;
    // Room for `n` entries; a block made for them is added to `owners`.
    Entry* Take(size_t n, Blocks& owners)
    {
        if (n > left_) {
            const size_t size = std::max(n, kBlock);
            owners.emplace_back(new Entry[size]);
            next_ = owners.back().get();
            left_ = size;
        }
        Entry* const at = next_;
        next_ += n;
        left_ -= n;
        return at;
    }

private:
    Entry* next_ = nullptr;
    size_t left_ = 0;
};

// One QSO of a log matched in another: that log and this one's time less
// the other's.
struct Pair {
    std::uint32_t other;
    std::int32_t difference;
};

// The value at place size / 2 of the values in order (the upper median),
// from the counts of values of [-kSpread, kSpread] in `counts`, which are
// left zero again.
constexpr int kSpread = 2 * kFarthest;
class Medians {
public:
    Medians() : counts_(2 * kSpread + 1, 0) {}
    template <typename Value>
    int Median(size_t n, Value value)
    {
        for (size_t i = 0; i < n; ++i)
            ++counts_[size_t(value(i) + kSpread)];
        median_ = Place(n / 2, 0);
        return median_;
    }
    // After Median: how many values lie within kAgree of it, and the upper
    // median of those.
    size_t Near() const
    {
        size_t near = 0;
        for (int v = Low(); v <= High(); ++v)
            near += counts_[size_t(v + kSpread)];
        return near;
    }
    int NearMedian() const { return Place(Near() / 2, Low() + kSpread); }
    template <typename Value>
    void Clear(size_t n, Value value)
    {
        for (size_t i = 0; i < n; ++i)
            counts_[size_t(value(i) + kSpread)] = 0;
    }

private:
    int Low() const { return std::max(median_ - kAgree, -kSpread); }
    int High() const { return std::min(median_ + kAgree, kSpread); }
    int Place(size_t place, int from) const
    {
        size_t seen = 0;
        for (size_t b = size_t(from);; ++b) {
            seen += counts_[b];
            if (seen > place)
                return int(b) - kSpread;
        }
    }

    std::vector<std::uint32_t> counts_;
    int median_ = 0;
};

// The threads of one learning, started once and kept from its reading to
// its last step: each step gives a share to every helper and does one
// itself.
class Crew {
public:
    // Up to `helpers` threads, as many as the system gives.
    explicit Crew(unsigned helpers)
    {
        threads_.reserve(helpers);
        try {
            for (unsigned i = 0; i < helpers; ++i)
                threads_.emplace_back([this, i] { Serve(i); });
        } catch (const std::system_error&) {
            // as many as the system gave
        }
    }
    ~Crew()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }
    Crew(const Crew&) = delete;
    Crew& operator=(const Crew&) = delete;

    unsigned Helpers() const { return unsigned(threads_.size()); }

    // task(i) on each helper i while this thread goes on, until Wait; the
    // task throws nothing.
    void Start(std::function<void(unsigned)> task)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            task_ = std::move(task);
            busy_ = threads_.size();
            ++round_;
        }
        wake_.notify_all();
    }
    // Once every helper is done with the task started last.
    void Wait()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return busy_ == 0; });
        task_ = nullptr;
    }

    // work(0) to work(parts - 1), each part taken by whichever of this
    // thread and the helpers is free first: a thread the system holds back
    // for a while (a virtual machine's core lent elsewhere) holds up the
    // part it has, not a share of the rest. Whatever a part throws is kept;
    // once all are done, the first part's fault of any is thrown here.
    template <class Work>
    void Spread(unsigned parts, const Work& work)
    {
        std::vector<std::exception_ptr> faults(parts);
        std::atomic<unsigned> next{0};
        auto take = [&]() noexcept {
            for (unsigned part; (part = next.fetch_add(1, std::memory_order_relaxed)) < parts;) {
                try {
                    work(part);
                } catch (...) {
                    faults[part] = std::current_exception();
                }
            }
        };
        const unsigned helped = parts == 0 ? 0 : std::min(Helpers(), parts - 1);
        if (helped != 0)
            Start([&](unsigned i) {
                if (i < helped)
                    take();
            });
        take();
        if (helped != 0)
            Wait();
        for (const std::exception_ptr& fault : faults)
            if (fault)
                std::rethrow_exception(fault);
    }

private:
    void Serve(unsigned i)
    {
        std::uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return stop_ || round_ != seen; });
                if (stop_)
                    return;
                seen = round_;
            }
            task_(i); // left as it is until every helper is done with it
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                if (--busy_ == 0)
                    done_.notify_one();
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::function<void(unsigned)> task_;
    std::uint64_t round_ = 0;
    size_t busy_ = 0;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

// QSOs sorted into runs by the worked call's number.
class RunSorter {
public:
    std::vector<Pending> pending; // the QSOs to sort

    // The QSOs pending as runs, one an own call, added to `runs`, their
    // entries in `room`: the tags are the own calls' numbers.
    void EndLog(std::uint32_t log, std::vector<Run>& runs, EntryBlocks& room, Blocks& owners)
    {
        if (pending.empty())
            return;
        const std::uint32_t own = pending.front().tag;
        const bool oneOwn =
            std::all_of(pending.begin(), pending.end(), [own](const Pending& e) { return e.tag == own; });
        if (!oneOwn)
            std::stable_sort(pending.begin(), pending.end(),
                             [](const Pending& a, const Pending& b) { return a.tag < b.tag; });
        for (size_t i = 0; i < pending.size();) {
            size_t j = i + 1;
            while (j < pending.size() && pending[j].tag == pending[i].tag)
                ++j;
            runs.push_back(SortedRun(i, j, log, room.Take(j - i, owners)));
            i = j;
        }
        pending.clear();
    }

    // The entries pending[from, to) as a run sorted by worked call
    // (stable) into `into`, with `log` set as their log unless it is kNone.
    Run SortedRun(size_t from, size_t to, std::uint32_t log, Entry* into)
    {
        const size_t n = to - from;
        Run run;
        run.own = pending[from].tag;
        run.log = log;
        run.size = n;
        run.entries = into;
        if (log == kNone)
            run.logs.reset(new std::uint32_t[n]); // the tags are logs; the caller sets the own call
        std::uint32_t maxWorked = 0;
        for (size_t i = from; i < to; ++i)
            maxWorked = std::max(maxWorked, pending[i].entry.worked);
        // Passes of at most 13 bits, the last into the run itself; mostly one.
        const unsigned bits = unsigned(std::bit_width(maxWorked));
        const unsigned passes = std::max(1u, (bits + 12) / 13);
        const unsigned digit = (bits + passes - 1) / passes;
        const std::uint32_t mask = std::uint32_t((std::uint64_t(1) << digit) - 1);
        if (passes > 1)
            spare_.resize(n);
        Pending* source = pending.data() + from;
        for (unsigned pass = 0; pass < passes; ++pass) {
            const unsigned shift = pass * digit;
            const size_t buckets = std::min<size_t>(size_t(mask) + 1, size_t(maxWorked >> shift) + 1);
            counts_.assign(buckets, 0);
            for (size_t i = 0; i < n; ++i)
                ++counts_[source[i].entry.worked >> shift & mask];
            std::uint32_t at = 0;
            for (std::uint32_t& c : counts_)
                at += std::exchange(c, at);
            if (pass + 1 == passes) {
                for (size_t i = 0; i < n; ++i) {
                    const std::uint32_t place = counts_[source[i].entry.worked >> shift & mask]++;
                    run.entries[place] = source[i].entry;
                    if (run.logs)
                        run.logs[place] = source[i].tag;
                }
                break;
            }
            Pending* target = source == spare_.data() ? pending.data() + from : spare_.data();
            for (size_t i = 0; i < n; ++i)
                target[counts_[source[i].entry.worked >> shift & mask]++] = source[i];
            source = target;
        }
        return run;
    }

private:
    std::vector<Pending> spare_;
    std::vector<std::uint32_t> counts_;
};

} // namespace

// The worked calls of the folder's QSO lines and how many lines name each.
struct FolderClocks::Calls {
    TextIds ids;
    std::vector<int> lines; // by number
};

// What one log gives, read apart from the others: its calls, modes and
// pairs of band and mode numbered as they are met in it, the lines naming
// each call as the worked one, and its matched QSOs sorted into runs (their
// own calls by those numbers, their worked calls by their places in the
// order of the calls' texts, so the runs stay sorted when the folder's
// numbers, given in that order too, take their place).
struct FolderClocks::LogPart {
    TextList calls, modes;
    std::vector<std::uint64_t> bandModes; // by number: the band, then the mode's number
    std::vector<int> lines;               // by the call's number
    std::vector<std::uint32_t> byText;    // the calls' numbers in the order of their texts
    std::vector<Run> runs;
    Blocks blocks;    // those made for its runs (which may lie in those of the logs before, too)
    std::string call; // the log's own call, upper case
    size_t Qsos() const
    {
        size_t n = 0;
        for (const Run& run : runs)
            n += run.size;
        return n;
    }
};

// The pass over one log's lines at a time, into its part; what it keeps
// from one log to the next (the layouts met, the bands of the frequencies)
// holds no number of a log's tables.
class FolderClocks::Learner {
public:
    // `manyLogs`: a thread's learner that reads many logs keeps the order of
    // the texts of all the calls it met, and a log's calls are picked out of
    // it; one reading a few logs alone sorts each log's calls, so that its
    // tables are not doubled beside the last, which may be large.
    explicit Learner(bool manyLogs = false) : manyLogs_(manyLogs) {}

    // The lines of the log one after another, each walked by the field
    // rules.
    void Line(std::string_view line)
    {
        if (IsQsoLine(line))
            Read(line, SpansOf(line), line.size());
    }

    // The bytes of the log as read from its file, with kSlack bytes more
    // that may be read after them: the lines as a line block gives them (a
    // CR or CR LF ends a line, a Ctrl-Z the text).
    static constexpr size_t kSlack = kWidth + kShort;
    void Text(std::string_view bytes)
    {
        if (const size_t z = bytes.find(platform::kCtrlZ); z != std::string_view::npos)
            bytes = bytes.substr(0, z);
#if defined(QUELLNOR_AVX2_CLOCKS)
        if (HasAvx2()) {
            WideText(bytes);
            return;
        }
#endif
        NarrowText(bytes);
    }

    // After the last line of the log: what it gave, and the tables made
    // ready for the next.
    LogPart Take()
    {
        LogPart part = std::move(part_);
        part.calls = ids_.List();
        part.modes = modes_.List();
        ids_.Clear();
        modes_.Clear();
        part.lines = std::exchange(lines_, {});
        if (!sorter_.pending.empty()) {
            part.byText = manyLogs_ ? InTextOrder(part.calls) : part.calls.ByText();
            std::vector<std::uint32_t> place(part.byText.size());
            for (std::uint32_t i = 0; i < part.byText.size(); ++i)
                place[part.byText[i]] = i;
            for (Pending& p : sorter_.pending)
                p.entry.worked = place[p.entry.worked];
            sorter_.EndLog(0, part.runs, room_, part.blocks); // the log set as the part is joined
        }
        part.bandModes.resize(bandModes_.size());
        for (const auto& [key, id] : bandModes_)
            part.bandModes[id] = key;
        bandModes_.clear();
        part_ = LogPart{};
        logCall_ = false;
        // The numbers the layouts and the last fields gave are the log's.
        for (Layout& layout : layouts_) {
            layout.modeDateText = Short{};
            layout.ownText = Short{};
        }
        lastOwn_ = lastModeText_ = Short{};
        lastOwnId_ = lastModeId_ = lastMode_ = lastBandMode_ = kNone;
        lastBand_ = -1;
        return part;
    }

private:
    // Where a field of a layout lies, with the masks that keep its bytes of
    // two words loaded from its first.
    struct Field {
        std::uint32_t at = 0, size = 0;
        std::uint64_t lo = 0, hi = 0;
        void Set(Span span)
        {
            at = span.at;
            size = span.size;
            lo = size >= 8 ? ~std::uint64_t(0) : size == 0 ? 0 : ~std::uint64_t(0) >> (64 - 8 * size);
            hi = size >= 16 ? ~std::uint64_t(0) : size <= 8 ? 0 : ~std::uint64_t(0) >> (64 - 8 * (size - 8));
        }
        [[gnu::always_inline]] Short Of(const char* line) const
        {
            Short s;
            std::memcpy(&s.lo, line + at, 8);
            std::memcpy(&s.hi, line + at + 8, 8);
            s.lo &= lo;
            s.hi &= hi;
            s.size = size;
            return s;
        }
    };
    // A layout met, with what its last lines gave: the lines of a log
    // mostly repeat the mode and date (the bytes from the mode to the
    // time), the frequency of the line before, and its own call.
    struct Layout {
        Classes classes;
        Spans spans;
        bool quick = false;    // the fields below are set: the line's first fields and its calls are short
        bool canMatch = false; // the fields of a matched QSO are there
        Field own, worked, time, lead, modeDate; // lead: the bytes before the mode
        std::uint32_t code = kNone;              // where "_OK_" would be
        Short leadText, modeDateText, ownText;
        int band = 0;
        std::int64_t day = -1;
        std::uint32_t modeId = kNone, ownId = kNone;
    };

    void SetLayout(Layout& layout, const Classes& classes, std::string_view line)
    {
        layout = Layout{};
        layout.classes = classes;
        layout.spans = SpansOf(line);
        const Spans& s = layout.spans;
        layout.quick = endianLittle_ && s.mode.size != 0 && s.time.size != 0 && s.mode.at <= kShort &&
                       s.time.at - s.mode.at <= kShort && s.own.size <= kShort && s.worked.size <= kShort;
        if (!layout.quick)
            return;
        layout.own.Set(s.own);
        layout.worked.Set(s.worked);
        layout.time.Set(s.time);
        layout.lead.Set(Span{0, s.mode.at});
        layout.modeDate.Set(Span{s.mode.at, s.time.at - s.mode.at});
        layout.code = s.code.size == 4 ? s.code.at : kNone;
        layout.canMatch = s.own.size != 0 && s.worked.size != 0 && s.time.size == 4;
    }

    // A line of a quick layout: what Read does, from the layout's places.
    [[gnu::always_inline]] void ReadLaid(const char* p, Layout& l)
    {
        std::uint32_t worked = kNone;
        if (l.worked.size != 0) {
            worked = ids_.Intern(Folded(l.worked.Of(p)));
            Count(worked);
        }
        bool ok = false;
        if (l.code != kNone) {
            std::uint32_t code;
            std::memcpy(&code, p + l.code, 4);
            ok = (code | 0x00202000u) == 0x5F6B6F5Fu; // "_ok_", its letters in any case
        }
        if (!ok) {
            if (!logCall_ && l.own.size != 0)
                SetLogCall(std::string_view(p + l.own.at, l.own.size));
            return;
        }
        if (!l.canMatch)
            return;
        auto text = [p](Span span) { return std::string_view(p + span.at, span.size); };
        const Short modeDate = l.modeDate.Of(p);
        if (!(modeDate == l.modeDateText)) {
            l.modeDateText = modeDate;
            l.day = Moment(text(l.spans.date), "0000");
            l.modeId = modes_.Intern(text(l.spans.mode));
        }
        const Short lead = l.lead.Of(p);
        if (!(lead == l.leadText)) {
            l.leadText = lead;
            l.band = BandOfLead(lead, text(l.spans.freq));
        }
        if (l.band == 0 || l.day < 0)
            return;
        const int minute = MinuteOfDay(std::string_view(p + l.time.at, 4));
        if (minute < 0)
            return;
        if (!logCall_)
            SetLogCall(std::string_view(p + l.own.at, l.own.size));
        const Short own = l.own.Of(p);
        if (!(own == l.ownText)) {
            l.ownText = own;
            l.ownId = ids_.Intern(Folded(own));
        }
        sorter_.pending.push_back(
            Pending{Entry{worked, BandModeOf(l.band, l.modeId), std::int32_t(l.day + minute)}, l.ownId});
    }

    void NarrowText(std::string_view bytes)
    {
        Scan<NarrowMasks>(bytes);
    }
#if defined(QUELLNOR_AVX2_CLOCKS)
    // All of the pass built for AVX2: the masks' steps are inlined into it.
    [[gnu::target("avx2"), gnu::flatten]] void WideText(std::string_view bytes)
    {
        Scan<WideMasks>(bytes);
    }
#endif

    // The place of the first character up to 0x20 that is no blank, kWidth
    // when there is none.
    static size_t FirstLow(const Masks& m)
    {
        const std::uint64_t c0 = m.low[0] & ~m.blank[0], c1 = m.low[1] & ~m.blank[1];
        return c0 != 0 ? size_t(std::countr_zero(c0)) : c1 != 0 ? 64 + size_t(std::countr_zero(c1)) : kWidth;
    }

    // One step a line. A QSO line's masks find its end (the first
    // character up to 0x20 that is no blank is mostly its CR) and its
    // layout; other lines are passed over to their CR.
    template <class M>
    void Scan(std::string_view bytes)
    {
        const char* p = bytes.data();
        const char* const end = p + bytes.size();
        while (p < end) {
            const size_t left = size_t(end - p);
            size_t n = left;
            if (left >= 4 && std::memcmp(p, "QSO:", 4) == 0) {
                Masks m;
                M::Head(p, m);
                size_t first = FirstLow(m);
                if (first >= kHeadWidth || p[first] != '\r') {
                    M::Tail(p, m);
                    first = FirstLow(m);
                }
                if (first < kWidth && p[first] == '\r') {
                    n = std::min(first, left);
                } else {
                    const size_t from = first < kWidth ? 0 : kWidth;
                    const void* cr = from < left ? std::memchr(p + from, '\r', left - from) : nullptr;
                    if (cr)
                        n = size_t(static_cast<const char*>(cr) - p);
                }
                const std::string_view line(p, n);
                if (n <= kWidth) {
                    const Classes classes = ClassesOf(m, n);
                    // Mostly the layout of the line before.
                    Layout* found = last_;
                    if (!(found->classes == classes)) {
                        found = &layouts_[classes.Slot(layouts_.size())];
                        if (!(found->classes == classes))
                            SetLayout(*found, classes, line);
                        last_ = found;
                    }
                    Layout& layout = *found;
                    if (layout.quick)
                        ReadLaid(p, layout);
                    else
                        Read(line, layout.spans, n + kSlack);
                } else {
                    Read(line, SpansOf(line), n + kSlack);
                }
            } else if (const void* cr = std::memchr(p, '\r', left)) {
                n = size_t(static_cast<const char*>(cr) - p);
            }
            p += n;
            if (p >= end)
                break;
            ++p; // the CR
            if (p < end && *p == '\n')
                ++p;
        }
    }

    void Read(std::string_view line, const Spans& s, size_t available)
    {
        auto text = [line](Span span) { return std::string_view(line.data() + span.at, span.size); };
        auto padded = [available](Span span) { return size_t(span.at) + kShort <= available; };
        const std::string_view worked = text(s.worked), own = text(s.own);
        std::uint32_t workedId = kNone;
        if (!worked.empty()) {
            workedId = CallId(worked, padded(s.worked));
            Count(workedId);
        }
        if (!IsOk(text(s.code))) {
            if (!logCall_ && !own.empty())
                SetLogCall(own);
            return;
        }
        const std::string_view mode = text(s.mode);
        if (mode.empty() || own.empty() || worked.empty())
            return;
        const int band = BandOf(text(s.freq), padded(s.freq));
        const std::int64_t day = DayOf(text(s.date), padded(s.date));
        const int minute = MinuteOfDay(text(s.time));
        if (band == 0 || day < 0 || minute < 0)
            return;
        if (!logCall_)
            SetLogCall(own);
        const std::uint32_t ownId = OwnId(own, padded(s.own));
        const std::uint32_t bandMode = BandModeOf(band, ModeId(mode, padded(s.mode)));
        sorter_.pending.push_back(Pending{Entry{workedId, bandMode, std::int32_t(day + minute)}, ownId});
    }

    void Count(std::uint32_t worked)
    {
        if (worked >= lines_.size())
            lines_.resize(std::max<size_t>(2 * lines_.size(), worked + 1), 0);
        ++lines_[worked];
    }
    void SetLogCall(std::string_view own)
    {
        part_.call = Upper(own);
        logCall_ = true;
    }
    // The band of a line's frequency, from the bytes before its mode (which
    // hold the frequency where the field rules find it): a station that
    // looks for others changes the frequency nearly every line.
    int BandOfLead(const Short& lead, std::string_view freq)
    {
        std::uint64_t h = (lead.lo ^ lead.hi * 0x9E3779B97F4A7C15ull ^ lead.size) * 0xC2B2AE3D27D4EB4Full;
        BandSlot& slot = bands_[size_t(h >> 56) & (bands_.size() - 1)];
        if (!(slot.lead == lead)) {
            slot.lead = lead;
            slot.band = Band(freq);
        }
        return slot.band;
    }

    std::uint32_t BandModeOf(int band, std::uint32_t modeId)
    {
        if (band != lastBand_ || modeId != lastMode_) {
            lastBand_ = band;
            lastMode_ = modeId;
            const auto [at, added] = bandModes_.try_emplace(std::uint64_t(std::uint32_t(band)) << 32 | modeId,
                                                            std::uint32_t(bandModes_.size()));
            lastBandMode_ = at->second;
        }
        return lastBandMode_;
    }

    std::uint32_t CallId(std::string_view call, bool padded)
    {
        if (call.size() > kShort)
            return ids_.Intern(call);
        return ids_.Intern(Folded(ShortOf(call.data(), call.size(), padded)));
    }
    std::uint32_t OwnId(std::string_view call, bool padded)
    {
        if (call.size() > kShort)
            return ids_.Intern(call);
        const Short s = ShortOf(call.data(), call.size(), padded);
        if (!(s == lastOwn_)) {
            lastOwn_ = s;
            lastOwnId_ = ids_.Intern(Folded(s));
        }
        return lastOwnId_;
    }
    std::uint32_t ModeId(std::string_view mode, bool padded)
    {
        if (mode.size() > kShort)
            return modes_.Intern(mode);
        const Short s = ShortOf(mode.data(), mode.size(), padded);
        if (!(s == lastModeText_)) {
            lastModeText_ = s;
            lastModeId_ = modes_.Intern(Folded(s));
        }
        return lastModeId_;
    }
    int BandOf(std::string_view freq, bool padded)
    {
        if (freq.size() > kShort)
            return Band(freq);
        const Short s = ShortOf(freq.data(), freq.size(), padded);
        if (!(s == lastFreq_)) {
            lastFreq_ = s;
            lastFreqBand_ = Band(freq);
        }
        return lastFreqBand_;
    }
    // Minutes since 1970-01-01 of the date's first minute, -1 for no date.
    std::int64_t DayOf(std::string_view date, bool padded)
    {
        if (date.size() > kShort)
            return -1; // no 'YYYY-MM-DD'
        const Short s = ShortOf(date.data(), date.size(), padded);
        if (!(s == lastDate_)) {
            lastDate_ = s;
            lastDay_ = Moment(date, "0000");
        }
        return lastDay_;
    }

    TextIds ids_;            // the log's calls
    std::vector<int> lines_; // the lines naming each as the worked call
    bool logCall_ = false;   // the log's own call is set
    const bool endianLittle_ = std::endian::native == std::endian::little;
    std::array<Layout, 64> layouts_{};
    Layout* last_ = &layouts_[0];
    struct BandSlot {
        Short lead;
        int band = 0;
    };
    std::array<BandSlot, 256> bands_{};
    TextIds modes_;
    std::unordered_map<std::uint64_t, std::uint32_t> bandModes_;
    // The last text of each field read and what it gave.
    Short lastOwn_, lastModeText_, lastFreq_, lastDate_;
    std::uint32_t lastOwnId_ = kNone, lastModeId_ = kNone, lastMode_ = kNone, lastBandMode_ = kNone;
    int lastFreqBand_ = 0, lastBand_ = -1;
    std::int64_t lastDay_ = -1;

    // The numbers of a log's calls (`calls`) in the order of their texts, as
    // TextList::ByText gives them: picked out of the order of the calls of
    // all the logs this learner read, which a log mostly adds few to.
    std::vector<std::uint32_t> InTextOrder(const TextList& calls)
    {
        const std::uint32_t before = known_.Count();
        const std::vector<std::uint32_t> knownOf = known_.InternAll(calls);
        if (known_.Count() > before) {
            // The new ones (numbered in the order of the log's numbers) put
            // in order, then among the others.
            for (std::uint32_t id = 0; id < knownOf.size(); ++id)
                if (knownOf[id] >= before)
                    knownTexts_.Add(calls, id);
            auto inOrder = [this](std::uint32_t a, std::uint32_t b) { return knownTexts_.Before(a, b); };
            const size_t old = knownOrder_.size();
            for (std::uint32_t k = before; k < known_.Count(); ++k)
                knownOrder_.push_back(k);
            std::sort(knownOrder_.begin() + std::ptrdiff_t(old), knownOrder_.end(), inOrder);
            std::inplace_merge(knownOrder_.begin(), knownOrder_.begin() + std::ptrdiff_t(old), knownOrder_.end(),
                               inOrder);
        }
        present_.resize(known_.Count(), 0);
        for (std::uint32_t id = 0; id < knownOf.size(); ++id)
            present_[knownOf[id]] = id + 1;
        std::vector<std::uint32_t> order;
        order.reserve(knownOf.size());
        for (const std::uint32_t k : knownOrder_)
            if (present_[k] != 0) {
                order.push_back(present_[k] - 1);
                present_[k] = 0;
            }
        return order;
    }

    bool manyLogs_;
    RunSorter sorter_; // the QSOs of the log being read
    EntryBlocks room_; // for the runs of the logs read, in blocks held by their parts
    // The calls of all the logs read: their numbers, texts and order.
    TextIds known_;
    TextList knownTexts_;
    std::vector<std::uint32_t> knownOrder_;
    std::vector<std::uint32_t> present_; // by the number here: the log's number + 1, or 0
    LogPart part_;
};

// The logs' parts joined in the order of the logs: their numbers made the
// folder's, as one pass over the logs one after another gives them, then
// the clocks from all.
class FolderClocks::Joiner {
    static constexpr unsigned kPartsPerThread = 4;

public:
    explicit Joiner(FolderClocks& clocks) : clocks_(clocks) {}

    // Log `log`'s part, after those of the logs before it: its QSOs sorted
    // into runs.
    void Add(size_t log, LogPart& part)
    {
        clocks_.calls_[log] = std::move(part.call);
        const std::vector<std::uint32_t> callOf = ids_.InternAll(part.calls);
        if (lines_.size() < ids_.Count())
            lines_.resize(ids_.Count(), 0);
        for (size_t i = 0; i < std::min(part.lines.size(), callOf.size()); ++i)
            lines_[callOf[i]] += part.lines[i];
        const std::vector<std::uint32_t> modeOf = modes_.InternAll(part.modes);
        if (numbers_.size() <= log)
            numbers_.resize(log + 1);
        LogNumbers& numbers = numbers_[log];
        numbers.bandMode.resize(part.bandModes.size());
        for (size_t i = 0; i < part.bandModes.size(); ++i) {
            const std::uint64_t key = part.bandModes[i];
            const auto [at, added] =
                bandModes_.try_emplace(key >> 32 << 32 | modeOf[std::uint32_t(key)], std::uint32_t(bandModes_.size()));
            numbers.bandMode[i] = at->second;
        }
        // The entries keep the log's numbers until Solve gives them the
        // folder's, on every thread at once: here, one after another, they
        // held up the workers.
        numbers.worked.resize(part.byText.size());
        for (size_t i = 0; i < part.byText.size(); ++i)
            numbers.worked[i] = callOf[part.byText[i]];
        for (Run& run : part.runs) {
            run.log = std::uint32_t(log);
            run.own = callOf[run.own];
            runs_.push_back(std::move(run));
        }
        for (std::unique_ptr<Entry[]>& block : part.blocks)
            blocks_.push_back(std::move(block));
        part = LogPart{};
    }

    // The clocks from the runs, on this thread and the crew's.
    void Solve(Crew& crew)
    {
        const size_t logs = clocks_.clocks_.size();
        // A few parts a thread, so that the threads that are let run take
        // up the parts of one that is not.
        const unsigned spans = clocks_.threads_ <= 1 ? 1u : kPartsPerThread * clocks_.threads_;
        // The calls of the runs renumbered in the order of their texts: each
        // run was sorted in that order.
        {
            const std::vector<std::uint32_t> byText = ids_.List().ByText();
            std::vector<std::uint32_t> place(byText.size());
            for (std::uint32_t i = 0; i < byText.size(); ++i)
                place[byText[i]] = i;
            crew.Spread(spans, [&](unsigned s) {
                for (size_t r = runs_.size() * s / spans; r < runs_.size() * (s + 1) / spans; ++r) {
                    Run& run = runs_[r];
                    run.own = place[run.own];
                    const LogNumbers& numbers = numbers_[run.log];
                    const std::uint32_t* const worked = numbers.worked.data();
                    const std::uint32_t* const bandMode = numbers.bandMode.data();
                    for (Entry* e = run.entries; e < run.entries + run.size; ++e) {
                        e->worked = place[worked[e->worked]];
                        e->bandMode = bandMode[e->bandMode];
                    }
                }
            });
            numbers_ = {};
        }
        // Each own call's QSOs in one run: two logs may give the same.
        std::vector<std::uint32_t> runOf(ids_.Count(), kNone);
        bool shared = false;
        for (size_t r = 0; r < runs_.size(); ++r) {
            std::uint32_t& first = runOf[runs_[r].own];
            shared = shared || first != kNone;
            if (first == kNone)
                first = std::uint32_t(r);
        }
        if (shared) {
            // The runs of one call put together, in the order of the worked call.
            std::vector<std::vector<std::uint32_t>> of(runOf.size());
            for (size_t r = 0; r < runs_.size(); ++r)
                of[runs_[r].own].push_back(std::uint32_t(r));
            for (std::uint32_t own = 0; own < of.size(); ++own) {
                const std::vector<std::uint32_t>& rs = of[own];
                if (rs.size() < 2)
                    continue;
                sorter_.pending.clear();
                for (std::uint32_t r : rs) {
                    for (const Entry* e = runs_[r].begin(); e < runs_[r].end(); ++e)
                        sorter_.pending.push_back(Pending{*e, runs_[r].LogOf(e)});
                    runs_[r] = Run{};
                }
                runs_[rs.front()] =
                    sorter_.SortedRun(0, sorter_.pending.size(), kNone, room_.Take(sorter_.pending.size(), blocks_));
                runs_[rs.front()].own = own;
            }
            sorter_.pending.clear();
        }

        // Each log's matched QSOs, at most one for each of its lines. The
        // calls are cut into spans of about as many lines, one a thread;
        // each span's QSOs are matched apart, then put into their logs'
        // places in the order of the spans (as one walk over all the calls
        // gives them), and the logs' medians are taken a share of the logs
        // a thread.
        std::vector<std::uint32_t> spanFrom(spans + 1, std::uint32_t(runOf.size()));
        {
            size_t total = 0;
            for (std::uint32_t x = 0; x < runOf.size(); ++x)
                if (runOf[x] != kNone)
                    total += runs_[runOf[x]].size;
            spanFrom[0] = 0;
            size_t seen = 0;
            unsigned s = 1;
            for (std::uint32_t x = 0; x < runOf.size() && s < spans; ++x) {
                while (s < spans && seen >= total * s / spans)
                    spanFrom[s++] = x;
                if (runOf[x] != kNone)
                    seen += runs_[runOf[x]].size;
            }
        }
        struct Found {
            std::uint32_t log;
            Pair pair;
        };
        struct Share {
            std::vector<Found> found;
            std::vector<size_t> perLog; // then where its first of each log goes
        };
        std::vector<Share> shares(spans);
        crew.Spread(spans, [&](unsigned s) {
            Share& share = shares[s];
            size_t most = 0;
            for (std::uint32_t x = spanFrom[s]; x < spanFrom[s + 1]; ++x)
                if (runOf[x] != kNone)
                    most += runs_[runOf[x]].size;
            share.found.reserve(2 * most); // a line is matched once at most
            share.perLog.assign(logs, 0);
            // Two lines of a QSO: `a`'s own call is `b`'s worked call and
            // the other way round.
            const Run* mine = nullptr;
            const Run* theirs = nullptr;
            auto match = [&](const Entry& a, const Entry& b) {
                const std::uint32_t aLog = mine->LogOf(&a), bLog = theirs->LogOf(&b);
                if (aLog == bLog)
                    return;
                const std::int64_t d = std::int64_t(b.moment) - a.moment;
                if (d >= -kFarthest && d <= kFarthest) {
                    share.found.push_back(Found{bLog, Pair{aLog, std::int32_t(d)}});
                    share.found.push_back(Found{aLog, Pair{bLog, std::int32_t(-d)}});
                    ++share.perLog[bLog];
                    ++share.perLog[aLog];
                }
            };
            // A QSO is matched when its key (the two calls, band and mode)
            // is held by one line of each call's runs, in two logs. Each
            // pair of calls is joined once, from the lower number; the runs
            // are in the order of the worked call, so each run is walked
            // once, in step, from where the span's first call lies in it.
            constexpr size_t kUnset = ~size_t(0);
            std::vector<size_t> cursor(runOf.size(), kUnset);
            auto byWorked = [](const Entry& e, std::uint32_t v) { return e.worked < v; };
            for (std::uint32_t x = spanFrom[s]; x < spanFrom[s + 1]; ++x) {
                if (runOf[x] == kNone)
                    continue;
                mine = &runs_[runOf[x]];
                const Entry* g = std::upper_bound(mine->begin(), mine->end(), x,
                                                  [](std::uint32_t v, const Entry& e) { return v < e.worked; });
                while (g < mine->end()) {
                    const std::uint32_t y = g->worked;
                    const Entry* h = g + 1;
                    while (h < mine->end() && h->worked == y)
                        ++h;
                    if (runOf[y] != kNone) {
                        theirs = &runs_[runOf[y]];
                        size_t& c = cursor[y];
                        if (c == kUnset)
                            c = size_t(std::lower_bound(theirs->begin(), theirs->end(), x, byWorked) - theirs->begin());
                        while (c < theirs->size && theirs->entries[c].worked < x)
                            ++c;
                        size_t e = c;
                        while (e < theirs->size && theirs->entries[e].worked == x)
                            ++e;
                        if (e > c)
                            MatchGroups(g, h, theirs->begin() + c, theirs->begin() + e, match);
                        c = e;
                    }
                    g = h;
                }
            }
        });
        std::vector<size_t> start(logs + 1, 0);
        for (size_t l = 0; l < logs; ++l) {
            size_t at = start[l];
            for (Share& share : shares) {
                const size_t n = share.perLog[l];
                share.perLog[l] = at;
                at += n;
            }
            start[l + 1] = at;
        }
        const std::unique_ptr<Pair[]> pairs(new Pair[start[logs]]);
        crew.Spread(spans, [&](unsigned s) {
            Share& share = shares[s];
            for (const Found& f : share.found)
                pairs[share.perLog[f.log]++] = f.pair;
            share = Share{};
        });
        runs_.clear();
        blocks_.clear();

        // First each log against the others as they are, then against the
        // others with their own clocks taken off.
        std::vector<int> first(logs, 0);
        auto logsOf = [&](unsigned s) { return std::pair<size_t, size_t>(logs * s / spans, logs * (s + 1) / spans); };
        crew.Spread(spans, [&](unsigned s) {
            Medians medians;
            const auto [from, to] = logsOf(s);
            for (size_t log = from; log < to; ++log) {
                const Pair* p = pairs.get() + start[log];
                const size_t n = start[log + 1] - start[log];
                if (n == 0)
                    continue;
                auto difference = [p](size_t i) { return int(p[i].difference); };
                first[log] = medians.Median(n, difference);
                medians.Clear(n, difference);
            }
        });
        crew.Spread(spans, [&](unsigned s) {
            Medians medians;
            std::vector<std::uint32_t> seen(logs, kNone);
            const auto [from, to] = logsOf(s);
            for (size_t log = from; log < to; ++log) {
                const Pair* p = pairs.get() + start[log];
                const size_t n = start[log + 1] - start[log];
                if (n == 0)
                    continue;
                auto value = [&](size_t i) { return int(p[i].difference) + first[p[i].other]; };
                const int median = medians.Median(n, value);
                LogClock& c = clocks_.clocks_[log];
                c.qsos = int(medians.Near());
                int others = 0;
                for (size_t i = 0; i < n; ++i)
                    if (std::abs(value(i) - median) <= kAgree && seen[p[i].other] != log) {
                        seen[p[i].other] = std::uint32_t(log);
                        ++others;
                    }
                c.logs = others;
                c.known = c.qsos >= 3 && c.logs >= 2 && 2 * size_t(c.qsos) >= n;
                if (c.known)
                    c.minutes = medians.NearMedian();
                medians.Clear(n, value);
            }
        });
        auto calls = std::make_shared<Calls>();
        calls->ids = std::move(ids_);
        calls->lines = std::move(lines_);
        clocks_.logged_ = std::move(calls);
    }

private:
    // The lines of one call `a` with another `b` (all of [a, aEnd) name the
    // same worked call, which is the own call of [b, bEnd), and the other
    // way round): those whose band and mode are held by one line of each.
    template <class Match>
    static void MatchGroups(const Entry* a, const Entry* aEnd, const Entry* b, const Entry* bEnd, Match& match)
    {
        if (aEnd - a == 1 && bEnd - b == 1) {
            if (a->bandMode == b->bandMode)
                match(*a, *b);
            return;
        }
        auto count = [](const Entry* from, const Entry* to, std::uint32_t bandMode, const Entry*& last) {
            size_t n = 0;
            for (const Entry* e = from; e < to; ++e)
                if (e->bandMode == bandMode) {
                    ++n;
                    last = e;
                }
            return n;
        };
        if ((aEnd - a) + (bEnd - b) <= 64) {
            for (const Entry* e = a; e < aEnd; ++e) {
                const Entry* mine = nullptr;
                const Entry* theirs = nullptr;
                if (count(a, aEnd, e->bandMode, mine) == 1 && count(b, bEnd, e->bandMode, theirs) == 1)
                    match(*e, *theirs);
            }
            return;
        }
        // Many lines of one pair: each side in the order of band and mode.
        std::vector<const Entry*> x, y;
        for (const Entry* e = a; e < aEnd; ++e)
            x.push_back(e);
        for (const Entry* e = b; e < bEnd; ++e)
            y.push_back(e);
        auto byBandMode = [](const Entry* l, const Entry* r) { return l->bandMode < r->bandMode; };
        std::stable_sort(x.begin(), x.end(), byBandMode);
        std::stable_sort(y.begin(), y.end(), byBandMode);
        for (size_t i = 0, j = 0; i < x.size();) {
            size_t i2 = i + 1;
            while (i2 < x.size() && x[i2]->bandMode == x[i]->bandMode)
                ++i2;
            while (j < y.size() && y[j]->bandMode < x[i]->bandMode)
                ++j;
            size_t j2 = j;
            while (j2 < y.size() && y[j2]->bandMode == x[i]->bandMode)
                ++j2;
            if (i2 - i == 1 && j2 - j == 1)
                match(*x[i], *y[j]);
            i = i2;
            j = j2;
        }
    }

    FolderClocks& clocks_;
    TextIds ids_;            // the calls
    std::vector<int> lines_; // the lines naming each as the worked call
    TextIds modes_;
    std::unordered_map<std::uint64_t, std::uint32_t> bandModes_;
    // A log's numbers of its entries' worked calls (their places in the
    // order of its calls' texts) and pairs of band and mode, as the
    // folder's numbers.
    struct LogNumbers {
        std::vector<std::uint32_t> worked, bandMode;
    };
    std::vector<LogNumbers> numbers_; // by log
    RunSorter sorter_;                // the runs of one call in several logs put together
    std::vector<Run> runs_;
    Blocks blocks_; // the runs' entries lie in them
    EntryBlocks room_;
};

namespace {

// A thread's buffer for the pieces of the logs it reads, and the size of its
// pieces: small at first, then as large as a log that did not fit asks, up
// to the size the learning is given. The buffer's memory is made ready in
// full as it grows, so it stays about as large as the largest log read, not
// the largest piece allowed.
struct Pieces {
    static constexpr size_t kFirst = size_t(64) << 10;
    std::vector<char> buffer;
    size_t size = kFirst;
    size_t Size(size_t most) const { return std::min(size, most); }
    // After a log of `bytes` bytes that took more than one piece.
    void Fit(size_t bytes) { size = std::max(size, std::bit_ceil(bytes + 1)); }
};

} // namespace

void FolderClocks::LearnLines(const std::vector<std::string>& files, const std::vector<std::vector<std::string>>& logs)
{
    clocks_.assign(logs.size(), LogClock{});
    calls_.assign(logs.size(), {});
    const auto learner = std::make_unique<Learner>();
    Joiner joiner(*this);
    for (size_t log = 0; log < logs.size(); ++log) {
        clocks_[log].file = log < files.size() ? files[log] : std::string();
        for (const std::string& line : logs[log])
            learner->Line(line);
        LogPart part = learner->Take();
        joiner.Add(log, part);
    }
    threads_ = 1;
    Crew alone(0);
    joiner.Solve(alone);
    learnt_ = true;
    awaiting_ = false;
}

namespace {

// How far the workers read ahead of the joining: a few logs a thread at
// least, up to many while the parts waiting hold fewer QSOs than
// kMostWaiting (12 bytes of entries each, besides their tables).
constexpr size_t kFewAhead = 4, kMostAhead = 32;
constexpr size_t kMostWaiting = size_t(1) << 20;

} // namespace

unsigned FolderClocks::ThreadsFor(size_t logs)
{
    const unsigned cores = std::thread::hardware_concurrency();
    if (cores <= 1 || logs < kFewLogs)
        return 1;
    return unsigned(std::min<size_t>({cores, kMostThreads, logs}));
}

void FolderClocks::Learn(const std::string& folder, size_t pieceSize, unsigned threads)
{
    if (learnt_ && folder == folder_)
        return;
    folder_ = folder;
    std::vector<std::string> names;
    try {
        names = platform::ListFiles(folder);
    } catch (const std::exception&) {
        names.clear(); // no clocks then: the marks need none
    }
    const size_t logs = names.size();
    clocks_.assign(logs, LogClock{});
    calls_.assign(logs, {});
    for (size_t log = 0; log < logs; ++log)
        clocks_[log].file = names[log];

    // One log's file into a learner, a piece at a time, into `pieces`' buffer
    // (the memory of the log before); a file that cannot be read holds no
    // QSO here, past the lines read before the fault.
    auto read = [&](Learner& learner, size_t log, Pieces& pieces) {
        try {
            size_t reads = 0, bytesRead = 0, carried = 0;
            platform::ReadFileInPieces(platform::JoinPath(folder, names[log]), pieces.buffer, pieces.Size(pieceSize),
                                       Learner::kSlack, [&](std::string_view bytes, bool last, size_t& used) {
                                           bytesRead += bytes.size() - carried;
                                           reads += !last;
                                           // A Ctrl-Z ends the text, whatever follows.
                                           if (const size_t z = bytes.find(platform::kCtrlZ);
                                               z != std::string_view::npos) {
                                               learner.Text(bytes.substr(0, z));
                                               return false;
                                           }
                                           if (!last) {
                                               // Up to the last line end whose next byte is here:
                                               // a CR whose LF is still to come ends one line, not
                                               // two.
                                               const size_t cr = bytes.size() < 2 ? std::string_view::npos
                                                                                  : bytes.rfind('\r', bytes.size() - 2);
                                               if (cr == std::string_view::npos) {
                                                   used = 0;
                                                   carried = bytes.size();
                                                   return true;
                                               }
                                               used = cr + 1 + (bytes[cr + 1] == '\n');
                                               carried = bytes.size() - used;
                                               bytes = bytes.substr(0, used);
                                           }
                                           learner.Text(bytes);
                                           return true;
                                       });
            if (reads > 1)
                pieces.Fit(bytesRead);
        } catch (const std::exception&) {
        }
        return learner.Take();
    };

    Joiner joiner(*this);
    auto alone = [&] {
        const auto learner = std::make_unique<Learner>();
        Pieces pieces;
        for (size_t log = 0; log < logs; ++log) {
            LogPart part = read(*learner, log, pieces);
            joiner.Add(log, part);
        }
    };
    threads_ = std::max(1u, unsigned(std::min<size_t>(threads != 0 ? threads : ThreadsFor(logs), logs)));
    // The same threads read the logs and then take the clocks.
    Crew crew(threads_ == 1 ? 0 : threads_);
    threads_ = std::max(1u, crew.Helpers());
    if (crew.Helpers() == 0) {
        alone();
    } else {
        // The workers (the crew's helpers) take the logs in order, each into
        // its part; this thread joins the parts in the same order as they
        // are done. A worker keeps a few logs ahead of the joining, and more
        // while the parts waiting hold few QSOs: a worker the system holds
        // back for a while (a virtual machine's core lent elsewhere) then
        // holds up the joining of its log, not the others' reading, while
        // the memory of the parts waiting stays bounded.
        const size_t fewAhead = kFewAhead * threads_, mostAhead = kMostAhead * threads_;
        std::mutex mutex;
        std::condition_variable changed;
        size_t next = 0, joined = 0;
        size_t waiting = 0;                // the QSOs of the parts done and not yet joined
        bool stop = false, broken = false; // broken: a worker stopped short of its logs
        std::vector<LogPart> parts(logs);
        std::vector<char> done(logs, 0);
        std::exception_ptr failure;
        auto work = [&] {
            std::unique_ptr<Learner> learner;
            Pieces pieces;
            for (;;) {
                size_t log;
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    changed.wait(lock, [&] {
                        return stop || next >= logs || next < joined + fewAhead ||
                               (next < joined + mostAhead && waiting < kMostWaiting);
                    });
                    if (stop || next >= logs)
                        return;
                    log = next++;
                }
                LogPart part;
                std::exception_ptr fault;
                try {
                    if (!learner)
                        learner = std::make_unique<Learner>(true);
                    part = read(*learner, log, pieces);
                } catch (...) {
                    fault = std::current_exception();
                    learner.reset();
                    part = LogPart{};
                }
                const size_t qsos = part.Qsos();
                {
                    const std::lock_guard<std::mutex> lock(mutex);
                    parts[log] = std::move(part);
                    done[log] = 1;
                    waiting += qsos;
                    if (fault && !failure)
                        failure = fault;
                }
                changed.notify_all();
            }
        };
        // Whatever ends the joining, the workers are stopped and waited for.
        struct Stop {
            Crew& crew;
            std::mutex& mutex;
            std::condition_variable& changed;
            bool& stop;
            ~Stop()
            {
                {
                    const std::lock_guard<std::mutex> lock(mutex);
                    stop = true;
                }
                changed.notify_all();
                crew.Wait();
            }
        } stopping{crew, mutex, changed, stop};
        crew.Start([&](unsigned) noexcept {
            try {
                work();
            } catch (...) {
                {
                    const std::lock_guard<std::mutex> lock(mutex);
                    if (!failure)
                        failure = std::current_exception();
                    broken = true;
                }
                changed.notify_all();
            }
        });
        for (size_t log = 0; log < logs; ++log) {
            LogPart part;
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return done[log] != 0 || broken; });
                if (done[log] == 0)
                    break;
                part = std::move(parts[log]);
                waiting -= part.Qsos();
            }
            joiner.Add(log, part);
            {
                const std::lock_guard<std::mutex> lock(mutex);
                joined = log + 1;
            }
            changed.notify_all();
        }
        {
            const std::lock_guard<std::mutex> lock(mutex);
            if (failure)
                std::rethrow_exception(failure);
        }
    }
    joiner.Solve(crew);
    learnt_ = true;
    awaiting_ = false;
}

const LogClock* FolderClocks::Of(std::string_view call) const
{
    // The log named after the call, as the review finds a correspondent's
    // log; else the one whose lines give the call as their own.
    const std::string name = CallToFileName(call);
    for (const LogClock& c : clocks_) {
        const std::string_view file = c.file;
        const size_t dot = file.rfind('.');
        if (EqualsIgnoringAsciiCase(file.substr(0, dot), name))
            return &c;
    }
    for (size_t i = 0; i < calls_.size(); ++i)
        if (!calls_[i].empty() && EqualsIgnoringAsciiCase(calls_[i], call))
            return &clocks_[i];
    return nullptr;
}

void FolderClocks::Await(const std::string& folder)
{
    *this = FolderClocks{};
    folder_ = folder;
    learnt_ = true;
    awaiting_ = true;
}

int FolderClocks::Logged(std::string_view call) const
{
    if (!learnt_ || awaiting_)
        return -1;
    if (!logged_)
        return 0;
    const std::uint32_t id = logged_->ids.Find(call);
    return id < logged_->lines.size() ? logged_->lines[id] : 0;
}

namespace {

std::string Signed(int minutes)
{
    std::string text = minutes > 0 ? "+" : minutes < 0 ? "-" : "";
    text += std::to_string(std::abs(minutes));
    return text;
}

} // namespace

ClockOffset FolderClocks::Between(std::string_view checkedCall, std::string_view shownCall) const
{
    ClockOffset offset;
    const LogClock* checked = Of(checkedCall);
    const LogClock* shown = Of(shownCall);
    if (!checked || !shown || !checked->known || !shown->known)
        return offset;
    offset.known = true;
    offset.minutes = shown->minutes - checked->minutes;
    auto said = [](const LogClock& c) {
        return "clock of " + c.file + " " + Signed(c.minutes) + " min, from " + std::to_string(c.qsos) + " QSOs with " +
               std::to_string(c.logs) + " logs";
    };
    if (shown->minutes != 0)
        offset.folderReason = said(*shown);
    if (checked->minutes != 0)
        offset.folderReason += (offset.folderReason.empty() ? "" : ", ") + said(*checked);
    if (offset.folderReason.empty())
        offset.folderReason = "clocks of " + shown->file + " and " + checked->file + " right";
    return offset;
}

} // namespace review
