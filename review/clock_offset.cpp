// The clock offset of a pair of logs from their other QSOs with each other.

#include "review/clock_offset.h"

#include "platform/file_system.h"
#include "platform/text_file.h"
#include "review/log_line.h"
#include "review/qso_fields.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <cstdlib>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace review {

namespace {

using platform::EqualsIgnoringAsciiCase;

// Tells the lines that cannot hold a call from its first two characters,
// letter case ignored, 16 places at a time: the pair's QSOs are a few lines
// among thousands, and most lines are passed over by this alone.
class CallFilter {
public:
    explicit CallFilter(std::string_view call)
        : a_(char(call.empty() ? 0 : call[0] | 0x20)), b_(char(call.size() < 2 ? 0 : call[1] | 0x20))
    {
    }
    bool MayHold(std::string_view line) const
    {
        const char* p = line.data();
        const size_t n = line.size();
        size_t i = 0;
#if defined(__SSE2__)
        const __m128i fold = _mm_set1_epi8(0x20), a = _mm_set1_epi8(a_), b = _mm_set1_epi8(b_);
        for (; i + 17 <= n; i += 16) {
            const __m128i x = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), fold);
            const __m128i y = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1)), fold);
            if (_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(x, a), _mm_cmpeq_epi8(y, b))) != 0)
                return true;
        }
#endif
        for (; i + 1 < n; ++i)
            if (char(p[i] | 0x20) == a_ && char(p[i + 1] | 0x20) == b_)
                return true;
        return false;
    }

private:
    char a_, b_;
};

template <typename CheckedAt, typename ShownAt>
ClockOffset OffsetOver(std::string_view record, size_t checkedCount, CheckedAt checkedAt, size_t shownCount,
                       ShownAt shownAt)
{
    ClockOffset offset;
    const QsoFields r = ReadQso(record);
    if (r.ownCall.empty() || r.workedCall.empty())
        return offset;
    // The checked log's other QSOs with the correspondent: with fewer than
    // two there is no offset, and the correspondent's log is not read.
    const CallFilter ownCall(r.ownCall), workedCall(r.workedCall);
    std::vector<QsoFields> mine;
    for (size_t i = 0; i < checkedCount; ++i) {
        const std::string_view line = checkedAt(i);
        if (!IsQsoLine(line) || !workedCall.MayHold(line) || IsNilRecord(line))
            continue; // a NIL record has no counterpart to measure by
        QsoFields f = ReadQso(line);
        if (f.readable && EqualsIgnoringAsciiCase(f.workedCall, r.workedCall))
            mine.push_back(f);
    }
    offset.pairs = int(mine.size());
    if (mine.size() < 2)
        return offset;
    // The correspondent's lines naming the checked station.
    std::vector<QsoFields> theirs;
    for (size_t i = 0; i < shownCount; ++i) {
        const std::string_view line = shownAt(i);
        if (!IsQsoLine(line) || !ownCall.MayHold(line))
            continue;
        QsoFields f = ReadQso(line);
        if (f.readable && EqualsIgnoringAsciiCase(f.workedCall, r.ownCall))
            theirs.push_back(f);
    }
    // Each of the checked log's QSOs with the differences to the
    // correspondent's QSOs of the same band and mode within three hours.
    // The offset is the difference most QSOs agree on within two minutes;
    // each QSO then counts with its counterpart nearest in time to it, and
    // the offset is the median of those differences.
    constexpr int kFarthest = 180, kAgree = 2;
    std::vector<std::vector<int>> candidates;
    for (const QsoFields& f : mine) {
        std::vector<int> differences;
        for (const QsoFields& t : theirs)
            if (t.band == f.band && EqualsIgnoringAsciiCase(t.mode, f.mode) &&
                std::abs(t.moment - f.moment) <= kFarthest)
                differences.push_back(int(t.moment - f.moment));
        if (!differences.empty())
            candidates.push_back(std::move(differences));
    }
    int fit = 0, support = 0;
    for (const std::vector<int>& qso : candidates) {
        for (int d : qso) {
            int agree = 0;
            for (const std::vector<int>& other : candidates)
                agree += std::any_of(other.begin(), other.end(), [d](int e) { return std::abs(e - d) <= kAgree; });
            if (agree > support || (agree == support && std::abs(d) < std::abs(fit))) {
                fit = d;
                support = agree;
            }
        }
    }
    if (support < 2)
        return offset;
    std::vector<int> agreeing;
    for (const std::vector<int>& qso : candidates) {
        const int nearest = *std::min_element(qso.begin(), qso.end(),
                                              [fit](int a, int b) { return std::abs(a - fit) < std::abs(b - fit); });
        if (std::abs(nearest - fit) <= kAgree)
            agreeing.push_back(nearest);
    }
    std::sort(agreeing.begin(), agreeing.end());
    offset.known = true;
    offset.minutes = agreeing[agreeing.size() / 2];
    return offset;
}

} // namespace

ClockOffset FindClockOffset(std::string_view record, std::span<const std::string_view> checked,
                            std::span<const std::string_view> shown)
{
    return OffsetOver(
        record, checked.size(), [&](size_t i) { return checked[i]; }, shown.size(), [&](size_t i) { return shown[i]; });
}

ClockOffset FindClockOffset(std::string_view record, const std::vector<std::string>& checked,
                            const std::vector<std::string>& shown)
{
    return OffsetOver(
        record, checked.size(), [&](size_t i) { return std::string_view(checked[i]); }, shown.size(),
        [&](size_t i) { return std::string_view(shown[i]); });
}

ClockOffset FindClockOffset(std::string_view record, const std::vector<std::string>& checked, const LineSequence& shown)
{
    return OffsetOver(
        record, checked.size(), [&](size_t i) { return std::string_view(checked[i]); }, shown.size(),
        [&](size_t i) { return shown[i]; });
}
} // namespace review

// --- The folder's clocks -------------------------------------------------------

namespace review {

namespace {

std::uint64_t FoldedHash(std::string_view text, std::uint64_t h = 1469598103934665603ull)
{
    for (char c : text)
        h = (h ^ std::uint64_t(static_cast<unsigned char>(platform::UpperAscii(c)))) * 1099511628211ull;
    return h;
}

bool LessFolded(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const char x = platform::UpperAscii(a[i]), y = platform::UpperAscii(b[i]);
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

std::string Upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = platform::UpperAscii(c);
    return out;
}

// Sorts by a 64-bit key in four stable passes of 16 bits, after the order
// `values` already have: there is a value a QSO line, and a comparison sort
// of them costs more than the reading of the lines.
template <typename T, typename Key>
void RadixSort(std::vector<T>& values, Key key)
{
    std::vector<T> other(values.size());
    std::vector<size_t> counts(size_t(1) << 16);
    for (unsigned shift = 0; shift < 64; shift += 16) {
        std::fill(counts.begin(), counts.end(), 0);
        for (const T& v : values)
            ++counts[(key(v) >> shift) & 0xFFFF];
        size_t at = 0;
        for (size_t& c : counts) {
            const size_t n = c;
            c = at;
            at += n;
        }
        for (const T& v : values)
            other[counts[(key(v) >> shift) & 0xFFFF]++] = v;
        values.swap(other);
    }
}

int Median(std::vector<int>& values)
{
    std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
    return values[values.size() / 2];
}

std::string Signed(int minutes)
{
    std::string text = minutes > 0 ? "+" : minutes < 0 ? "-" : "";
    text += std::to_string(std::abs(minutes));
    return text;
}

} // namespace

// One matched line: the pair, band and mode as one key; the side is which
// of the two calls is the line's own.
struct FolderClocks::Entry {
    std::uint64_t key;
    std::uint32_t logAndSide; // the log, times two, plus the side
    std::int32_t moment;      // minutes since 1970-01-01
    std::uint32_t Log() const { return logAndSide >> 1; }
    bool Side() const { return logAndSide & 1; }
};

void FolderClocks::Add(size_t log, std::string_view line, std::vector<Entry>& entries)
{
    if (!IsQsoLine(line))
        return;
    if (!EqualsIgnoringAsciiCase(CodeOf(line), "_OK_")) {
        const QsoPart qso(line);
        FieldWalk walk(line);
        ReadWhen(walk);
        const CallFields calls = ReadCalls(walk);
        const std::string_view worked = qso.Field(calls.workedCall);
        if (!worked.empty())
            logged_.push_back(FoldedHash(worked));
        if (calls_[log].empty() && !qso.Field(calls.ownCall).empty())
            calls_[log] = Upper(qso.Field(calls.ownCall));
        return;
    }
    const QsoFields f = ReadQso(line);
    if (!f.workedCall.empty())
        logged_.push_back(FoldedHash(f.workedCall));
    if (!f.readable || f.ownCall.empty() || f.workedCall.empty())
        return;
    if (calls_[log].empty())
        calls_[log] = Upper(f.ownCall);
    const bool side = LessFolded(f.ownCall, f.workedCall);
    const std::string_view low = side ? f.ownCall : f.workedCall, high = side ? f.workedCall : f.ownCall;
    std::uint64_t key = FoldedHash(high, FoldedHash(low) * 31 + 7);
    key = FoldedHash(f.mode, key ^ std::uint64_t(f.band) * 0x9E3779B97F4A7C15ull);
    entries.push_back(Entry{key, std::uint32_t(log) << 1 | std::uint32_t(side), std::int32_t(f.moment)});
}

void FolderClocks::Solve(std::vector<Entry>& entries)
{
    RadixSort(logged_, [](std::uint64_t v) { return v; });
    // By key, and within a key by side: the side first, the key's passes
    // keep that order.
    std::stable_partition(entries.begin(), entries.end(), [](const Entry& e) { return !e.Side(); });
    RadixSort(entries, [](const Entry& e) { return e.key; });
    // Each key held once on each side, by two logs: a QSO both logged.
    struct Pair {
        std::uint32_t other;
        int difference; // this log's moment less the other's
    };
    std::vector<std::vector<Pair>> pairs(clocks_.size());
    for (size_t i = 0; i < entries.size();) {
        size_t j = i;
        while (j < entries.size() && entries[j].key == entries[i].key)
            ++j;
        if (j - i == 2 && !entries[i].Side() && entries[i + 1].Side() && entries[i].Log() != entries[i + 1].Log()) {
            const Entry &a = entries[i], &b = entries[i + 1];
            const std::int64_t d = std::int64_t(a.moment) - b.moment;
            if (d >= -180 && d <= 180) {
                pairs[a.Log()].push_back({b.Log(), int(d)});
                pairs[b.Log()].push_back({a.Log(), int(-d)});
            }
        }
        i = j;
    }
    // First each log against the others as they are, then against the
    // others with their own clocks taken off.
    constexpr int kAgree = 2;
    std::vector<int> first(clocks_.size(), 0);
    std::vector<int> values;
    for (size_t log = 0; log < pairs.size(); ++log) {
        values.clear();
        for (const Pair& p : pairs[log])
            values.push_back(p.difference);
        if (!values.empty())
            first[log] = Median(values);
    }
    for (size_t log = 0; log < pairs.size(); ++log) {
        values.clear();
        for (const Pair& p : pairs[log])
            values.push_back(p.difference + first[p.other]);
        if (values.empty())
            continue;
        const int median = Median(values);
        std::vector<int> agreeing;
        std::vector<std::uint32_t> others;
        for (const Pair& p : pairs[log]) {
            const int v = p.difference + first[p.other];
            if (std::abs(v - median) <= kAgree) {
                agreeing.push_back(v);
                others.push_back(p.other);
            }
        }
        std::sort(others.begin(), others.end());
        LogClock& c = clocks_[log];
        c.qsos = int(agreeing.size());
        c.logs = int(std::unique(others.begin(), others.end()) - others.begin());
        c.known = c.qsos >= 3 && c.logs >= 2 && 2 * agreeing.size() >= pairs[log].size();
        if (c.known)
            c.minutes = Median(agreeing);
    }
}

void FolderClocks::LearnLines(const std::vector<std::string>& files, const std::vector<std::vector<std::string>>& logs)
{
    clocks_.assign(logs.size(), LogClock{});
    calls_.assign(logs.size(), {});
    logged_.clear();
    std::vector<Entry> entries;
    for (size_t log = 0; log < logs.size(); ++log) {
        clocks_[log].file = log < files.size() ? files[log] : std::string();
        for (const std::string& line : logs[log])
            Add(log, line, entries);
    }
    Solve(entries);
    learnt_ = true;
}

void FolderClocks::Learn(const std::string& folder)
{
    if (learnt_ && folder == folder_)
        return;
    folder_ = folder;
    clocks_.clear();
    calls_.clear();
    logged_.clear();
    std::vector<std::string> names;
    try {
        names = platform::ListFiles(folder);
    } catch (const std::exception&) {
        names.clear(); // no clocks then: the marks need none
    }
    std::vector<Entry> entries;
    for (const std::string& name : names) {
        const size_t log = clocks_.size();
        clocks_.push_back(LogClock{});
        clocks_.back().file = name;
        calls_.emplace_back();
        try {
            // Line by line through one buffer: a log is never held whole
            // here, beside the one the window shows (which may be as big).
            platform::TextFileReader reader;
            reader.Open(platform::JoinPath(folder, name));
            std::string line;
            do {
                reader.ReadLine(line);
                Add(log, line, entries);
            } while (!reader.Eof());
        } catch (const std::exception&) {
            // a file that cannot be read holds no QSO here
        }
    }
    Solve(entries);
    learnt_ = true;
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

int FolderClocks::Logged(std::string_view call) const
{
    if (!learnt_)
        return -1;
    const auto [first, last] = std::equal_range(logged_.begin(), logged_.end(), FoldedHash(call));
    return int(last - first);
}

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
