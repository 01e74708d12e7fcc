// The clock offset of a pair of logs from their other QSOs with each other.

#include "review/clock_offset.h"

#include "platform/file_system.h"
#include "review/log_line.h"
#include "review/qso_fields.h"

#include <algorithm>
#include <cstdint>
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
