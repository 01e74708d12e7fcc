#include "platform/text_file.h"

#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/os_file.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace platform {

namespace {

size_t CountCrs(const char* p, size_t n);

// A needle matched ignoring the case of ASCII letters: each byte is
// compared with 0x20 or-ed in where the needle has a letter.
class CaselessNeedle {
public:
    explicit CaselessNeedle(std::string_view needle)
    {
        for (const char c : needle) {
            const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
            fold_.push_back(letter ? char(0x20) : char(0));
            folded_.push_back(char(c | fold_.back()));
        }
    }

    size_t size() const { return folded_.size(); }

    bool At(const char* p) const
    {
        for (size_t k = 0; k < folded_.size(); ++k)
            if (char(p[k] | fold_[k]) != folded_[k])
                return false;
        return true;
    }
    // Where FindCountingCrs stops: a Ctrl-Z, or the needle.
    bool Stops(const char* p) const { return *p == kCtrlZ || At(p); }

    // The first place in [p, p + n) where the whole needle begins.
    const char* Find(const char* p, size_t n) const
    {
        const size_t m = folded_.size();
        if (m == 0)
            return p;
        if (n < m)
            return nullptr;
        const size_t last = n - m; // the last place a match can begin
        size_t i = 0;
#if defined(__SSE2__)
        // Sixteen places at a time are filtered on the needle's first,
        // second-to-last and last bytes; the few that pass are checked whole.
        const size_t a = m >= 2 ? m - 2 : 0;
        const size_t b = m - 1;
        const __m128i fold0 = _mm_set1_epi8(fold_[0]), want0 = _mm_set1_epi8(folded_[0]);
        const __m128i foldA = _mm_set1_epi8(fold_[a]), wantA = _mm_set1_epi8(folded_[a]);
        const __m128i foldB = _mm_set1_epi8(fold_[b]), wantB = _mm_set1_epi8(folded_[b]);
        auto equal = [p](size_t at, __m128i fold, __m128i want) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
            return _mm_cmpeq_epi8(_mm_or_si128(bytes, fold), want);
        };
        for (; i + 16 <= last + 1; i += 16) {
            const __m128i hit =
                _mm_and_si128(_mm_and_si128(equal(i, fold0, want0), equal(i + a, foldA, wantA)), equal(i + b, foldB, wantB));
            unsigned bits = unsigned(_mm_movemask_epi8(hit));
            while (bits != 0) {
                const size_t at = i + size_t(std::countr_zero(bits));
                if (At(p + at))
                    return p + at;
                bits &= bits - 1;
            }
        }
#endif
        return FindFrom(p, n, i);
    }

    // The search that counts the line ends it passes: as Find, but it also
    // stops at the first Ctrl-Z (which ends the text; no match holds one),
    // and `crs` is set to the CRs in [p, the place it stopped at), or in
    // [p, p + n) when it found neither. The CRs and the Ctrl-Z are found
    // in the bytes the filter loads anyway.
    const char* FindCountingCrs(const char* p, size_t n, size_t& crs) const
    {
        crs = 0;
        const size_t m = folded_.size();
        size_t i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
        // Sixty-four places at a time where the processor has AVX-512BW,
        // thirty-two where it has AVX2; the sixteen-byte loop below takes
        // the rest.
        static const bool avx512 = __builtin_cpu_supports("avx512bw");
        if (avx512 && m > 0 && n >= m) {
            if (const char* hit = FindCountingCrs64(p, n, i, crs))
                return hit;
        }
        static const bool avx2 = __builtin_cpu_supports("avx2");
        if (avx2 && m > 0 && n >= m) {
            if (const char* hit = FindCountingCrs32(p, n, i, crs))
                return hit;
        }
#endif
#if defined(__SSE2__)
        if (m > 0 && n >= m) {
            const size_t last = n - m;
            const size_t a = m >= 2 ? m - 2 : 0;
            const size_t b = m - 1;
            const __m128i fold0 = _mm_set1_epi8(fold_[0]), want0 = _mm_set1_epi8(folded_[0]);
            const __m128i foldA = _mm_set1_epi8(fold_[a]), wantA = _mm_set1_epi8(folded_[a]);
            const __m128i foldB = _mm_set1_epi8(fold_[b]), wantB = _mm_set1_epi8(folded_[b]);
            const __m128i cr = _mm_set1_epi8('\r');
            const __m128i ctrlZ = _mm_set1_epi8(kCtrlZ);
            const __m128i zero = _mm_setzero_si128();
            auto equal = [p](size_t at, __m128i fold, __m128i want) {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
                return _mm_cmpeq_epi8(_mm_or_si128(bytes, fold), want);
            };
            // Each byte lane counts its CRs down from zero for up to 255
            // blocks, then the lanes are summed.
            auto sum = [zero](__m128i lanes) {
                const __m128i sums = _mm_sad_epu8(lanes, zero);
                return size_t(_mm_cvtsi128_si32(sums)) + size_t(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
            };
            __m128i lanes = zero;
            unsigned blocks = 0;
            for (; i + 16 <= last + 1; i += 16) {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
                const __m128i crs16 = _mm_cmpeq_epi8(bytes, cr);
                const __m128i hit = _mm_and_si128(
                    _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(bytes, fold0), want0), equal(i + a, foldA, wantA)),
                    equal(i + b, foldB, wantB));
                unsigned bits = unsigned(_mm_movemask_epi8(_mm_or_si128(hit, _mm_cmpeq_epi8(bytes, ctrlZ))));
                while (bits != 0) {
                    const unsigned at = unsigned(std::countr_zero(bits));
                    if (Stops(p + i + at)) {
                        const unsigned before = unsigned(_mm_movemask_epi8(crs16)) & ((1u << at) - 1u);
                        crs += sum(lanes) + size_t(std::popcount(before));
                        return p + i + at;
                    }
                    bits &= bits - 1;
                }
                lanes = _mm_sub_epi8(lanes, crs16);
                if (++blocks == 255) {
                    crs += sum(lanes);
                    lanes = zero;
                    blocks = 0;
                }
            }
            crs += sum(lanes);
        }
#endif
        // The places the vectors left, up to a Ctrl-Z among them.
        size_t end = n;
        if (const void* z = std::memchr(p + i, kCtrlZ, n - i))
            end = size_t(static_cast<const char*>(z) - p);
        const char* hit = FindFrom(p, end, i);
        const char* const at = hit ? hit : p + end;
        crs += CountCrs(p + i, size_t(at - (p + i)));
        return hit || end < n ? at : nullptr;
    }

private:
#if defined(__x86_64__) && defined(__GNUC__)
    // The AVX2 form of FindCountingCrs's loop: from place i, thirty-two
    // places a step; adds the CRs passed to `crs` and leaves `i` where it
    // stopped without a match.
    [[gnu::target("avx2,popcnt")]] const char* FindCountingCrs32(const char* p, size_t n, size_t& i,
                                                                    size_t& crs) const
    {
        const size_t m = folded_.size();
        const size_t last = n - m;
        const size_t a = m >= 2 ? m - 2 : 0;
        const size_t b = m - 1;
        const __m256i fold0 = _mm256_set1_epi8(fold_[0]), want0 = _mm256_set1_epi8(folded_[0]);
        const __m256i foldA = _mm256_set1_epi8(fold_[a]), wantA = _mm256_set1_epi8(folded_[a]);
        const __m256i foldB = _mm256_set1_epi8(fold_[b]), wantB = _mm256_set1_epi8(folded_[b]);
        const __m256i cr = _mm256_set1_epi8('\r');
        const __m256i ctrlZ = _mm256_set1_epi8(kCtrlZ);
        const __m256i zero = _mm256_setzero_si256();
        __m256i lanes = zero;
        unsigned blocks = 0;
        // In registers, as in FindCountingCrs64.
        size_t at = i;
        size_t counted = 0;
        for (; at + 32 <= last + 1; at += 32) {
            const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at));
            const __m256i atA = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at + a));
            const __m256i atB = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at + b));
            const __m256i crs32 = _mm256_cmpeq_epi8(bytes, cr);
            const __m256i hit = _mm256_and_si256(
                _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(bytes, fold0), want0),
                                 _mm256_cmpeq_epi8(_mm256_or_si256(atA, foldA), wantA)),
                _mm256_cmpeq_epi8(_mm256_or_si256(atB, foldB), wantB));
            auto bits = std::uint32_t(_mm256_movemask_epi8(_mm256_or_si256(hit, _mm256_cmpeq_epi8(bytes, ctrlZ))));
            while (bits != 0) {
                const unsigned k = unsigned(__builtin_ctz(bits));
                if (Stops(p + at + k)) {
                    const std::uint64_t before =
                        std::uint64_t(std::uint32_t(_mm256_movemask_epi8(crs32))) & ((std::uint64_t(1) << k) - 1);
                    crs += counted + Sum32(lanes) + size_t(_mm_popcnt_u64(before));
                    i = at;
                    return p + at + k;
                }
                bits &= bits - 1;
            }
            lanes = _mm256_sub_epi8(lanes, crs32);
            // Each byte lane counts down from zero for up to 255 steps.
            if (++blocks == 255) {
                counted += Sum32(lanes);
                lanes = zero;
                blocks = 0;
            }
        }
        crs += counted + Sum32(lanes);
        i = at;
        return nullptr;
    }

    // The same, sixty-four places a step with AVX-512BW: each comparison
    // gives its bit mask at once, and the CRs are the bits counted.
    [[gnu::target("avx512f,avx512bw,popcnt")]] const char* FindCountingCrs64(const char* p, size_t n, size_t& i,
                                                                              size_t& crs) const
    {
        const size_t m = folded_.size();
        const size_t last = n - m;
        const size_t a = m >= 2 ? m - 2 : 0;
        const size_t b = m - 1;
        const __m512i fold0 = _mm512_set1_epi8(fold_[0]), want0 = _mm512_set1_epi8(folded_[0]);
        const __m512i foldA = _mm512_set1_epi8(fold_[a]), wantA = _mm512_set1_epi8(folded_[a]);
        const __m512i foldB = _mm512_set1_epi8(fold_[b]), wantB = _mm512_set1_epi8(folded_[b]);
        const __m512i cr = _mm512_set1_epi8('\r');
        const __m512i ctrlZ = _mm512_set1_epi8(kCtrlZ);
        // The place and the count are kept in registers: through the
        // references, each step would store them and load them again.
        size_t at = i;
        size_t counted = 0;
        for (; at + 64 <= last + 1; at += 64) {
            const __m512i bytes = _mm512_loadu_si512(p + at);
            const __m512i atA = _mm512_loadu_si512(p + at + a);
            const __m512i atB = _mm512_loadu_si512(p + at + b);
            const std::uint64_t crs64 = _mm512_cmpeq_epi8_mask(bytes, cr);
            std::uint64_t bits = _mm512_cmpeq_epi8_mask(_mm512_or_si512(bytes, fold0), want0);
            bits = _mm512_mask_cmpeq_epi8_mask(bits, _mm512_or_si512(atA, foldA), wantA);
            bits = _mm512_mask_cmpeq_epi8_mask(bits, _mm512_or_si512(atB, foldB), wantB);
            bits |= _mm512_cmpeq_epi8_mask(bytes, ctrlZ);
            while (bits != 0) {
                const unsigned k = unsigned(__builtin_ctzll(bits));
                if (Stops(p + at + k)) {
                    const std::uint64_t before = k == 0 ? 0 : crs64 & ((std::uint64_t(1) << k) - 1);
                    crs += counted + size_t(_mm_popcnt_u64(before));
                    i = at;
                    return p + at + k;
                }
                bits &= bits - 1;
            }
            counted += size_t(_mm_popcnt_u64(crs64));
        }
        crs += counted;
        i = at;
        return nullptr;
    }

    [[gnu::target("avx2")]] static size_t Sum32(__m256i lanes)
    {
        const __m256i sums = _mm256_sad_epu8(lanes, _mm256_setzero_si256());
        return size_t(_mm256_extract_epi64(sums, 0)) + size_t(_mm256_extract_epi64(sums, 1)) +
               size_t(_mm256_extract_epi64(sums, 2)) + size_t(_mm256_extract_epi64(sums, 3));
    }
#endif

    // Find from place i on, without vectors.
    const char* FindFrom(const char* p, size_t n, size_t i) const
    {
        const size_t m = folded_.size();
        if (m == 0)
            return p + i;
        if (n < m || i > n - m)
            return nullptr;
        const size_t last = n - m;
        // Jump between the occurrences of the last byte when it is no letter
        // (an underscore, say: rare in text), else place by place.
        if (fold_[m - 1] == 0) {
            while (i <= last) {
                const void* end = std::memchr(p + i + m - 1, folded_[m - 1], last - i + 1);
                if (!end)
                    return nullptr;
                i = size_t(static_cast<const char*>(end) - p) - (m - 1);
                if (At(p + i))
                    return p + i;
                ++i;
            }
            return nullptr;
        }
        for (; i <= last; ++i)
            if (At(p + i))
                return p + i;
        return nullptr;
    }

    std::string fold_;
    std::string folded_;
};

const char* LastCr(const char* p, size_t n)
{
#if defined(__GLIBC__)
    return static_cast<const char*>(::memrchr(p, '\r', n));
#else
    for (size_t i = n; i-- > 0;)
        if (p[i] == '\r')
            return p + i;
    return nullptr;
#endif
}

// The CRs in [p, p + n): each ends one line.
size_t CountCrs(const char* p, size_t n)
{
    size_t count = 0;
    size_t i = 0;
#if defined(__SSE2__)
    // Each byte lane counts its CRs down from zero (a match is -1) for up to
    // 255 blocks of sixteen bytes; the lanes are then summed at once. No
    // bit count per block: without a POPCNT instruction that is a call.
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i zero = _mm_setzero_si128();
    while (i + 16 <= n) {
        __m128i lanes = zero;
        const size_t blocks = std::min<size_t>((n - i) / 16, 255);
        for (size_t b = 0; b < blocks; ++b, i += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(bytes, cr));
        }
        const __m128i sums = _mm_sad_epu8(lanes, zero);
        count += size_t(_mm_cvtsi128_si32(sums)) + size_t(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
#endif
    for (; i < n; ++i)
        count += p[i] == '\r';
    return count;
}

std::map<std::pair<std::uint64_t, std::uint64_t>, int>& HeldFiles()
{
    static std::map<std::pair<std::uint64_t, std::uint64_t>, int> held;
    return held;
}

} // namespace

bool IsHeldForReading(std::uint64_t dev, std::uint64_t ino)
{
    return HeldFiles().count({dev, ino}) != 0;
}

TextFileReader::TextFileReader(size_t bufferSize) : bufferSize_(std::max<size_t>(bufferSize, 1)) {}

TextFileReader::~TextFileReader()
{
    if (handle_ != -1) {
        try {
            Close();
        } catch (...) {
        }
    }
}

void TextFileReader::Open(std::string_view path)
{
    if (handle_ != -1)
        Close();
    std::string resolved;
    os::FileFacts facts;
    handle_ = os::OpenRegularFile(path, resolved, facts);
    dev_ = facts.id.volume;
    ino_ = facts.id.index;
    opened_ = FileStamp{true, facts.id.volume, facts.id.index, facts.size, facts.modified};
    ++HeldFiles()[{dev_, ino_}];
    path_ = std::move(resolved);
    buffer_.resize(bufferSize_);
    pos_ = end_ = unlooked_ = 0;
    drained_ = false;
    linesRead_ = 0;
    bufferAt_ = readAt_ = 0;
}

void TextFileReader::Close()
{
    if (handle_ == -1)
        throw IoError(kFileNotOpen);
    auto& held = HeldFiles();
    auto it = held.find({dev_, ino_});
    if (it != held.end() && --it->second == 0)
        held.erase(it);
    const os::Handle handle = handle_;
    handle_ = -1;
    pos_ = end_ = 0;
    os::CloseFile(handle, path_);
}

void TextFileReader::RequireOpen() const
{
    if (handle_ == -1)
        throw IoError(kNotOpenForInput);
}

// Refills the buffer when it is used up; false when no byte is left.
bool TextFileReader::Fill()
{
    const bool any = FillUnlooked();
    LookForCtrlZ();
    return any;
}

// As Fill, the bytes read left unlooked at for a Ctrl-Z: the search for a
// needle finds one in its own pass over them.
bool TextFileReader::FillUnlooked()
{
    if (pos_ < end_)
        return true;
    if (drained_)
        return false;
    const size_t got = os::ReadSome(handle_, buffer_.data(), buffer_.size(), path_);
    pos_ = 0;
    end_ = got;
    unlooked_ = 0;
    bufferAt_ = readAt_;
    readAt_ += got;
    if (got == 0)
        drained_ = true;
    return got > 0;
}

// Nothing after a Ctrl-Z is ever read: the buffer ends with the first one,
// so the lines need only be searched for their CR.
void TextFileReader::LookForCtrlZ()
{
    if (unlooked_ >= end_)
        return;
    if (const void* z = std::memchr(buffer_.data() + unlooked_, kCtrlZ, end_ - unlooked_))
        EndTextAt(size_t(static_cast<const char*>(z) - buffer_.data()));
    else
        unlooked_ = end_;
}

void TextFileReader::EndTextAt(size_t ctrlZ)
{
    end_ = ctrlZ + 1;
    unlooked_ = end_;
    drained_ = true;
}

// Whether the text ends at pos_, the buffer refilled when it is used up;
// no byte after pos_ is looked at. A Ctrl-Z there is the first from pos_
// on, and the bytes before pos_ were read.
bool TextFileReader::TextEndsHere()
{
    if (!FillUnlooked())
        return true;
    if (buffer_[pos_] != kCtrlZ)
        return false;
    EndTextAt(pos_);
    return true;
}

bool TextFileReader::Eof()
{
    RequireOpen();
    return !Fill() || buffer_[pos_] == kCtrlZ;
}

void TextFileReader::ReadLine(std::string& line)
{
    RequireOpen();
    line.clear();
    ++linesRead_;
    while (Fill()) {
        const char* start = buffer_.data() + pos_;
        const size_t avail = end_ - pos_;
        // The line ends at the first CR or Ctrl-Z, whichever comes first; a
        // Ctrl-Z can only be the buffer's last byte (see Fill).
        const char* cr = static_cast<const char*>(std::memchr(start, '\r', avail));
        if (!cr && buffer_[end_ - 1] == kCtrlZ) {
            line.append(start, avail - 1);
            pos_ = end_ - 1; // the Ctrl-Z stays unread
            return;
        }
        const size_t span = cr ? size_t(cr - start) : avail;
        line.append(start, span);
        pos_ += span;
        if (cr) {
            ++pos_; // the CR
            if (Fill() && buffer_[pos_] == '\n')
                ++pos_;
            return;
        }
    }
}

// Keeps the unread bytes [pos_, end_) and reads more behind them, so a line
// that began in the last read is whole again. False, reading nothing, when
// they fill the buffer; at the end of the descriptor nothing more comes.
// For SkipToLineContaining: the bytes read are not looked at for a Ctrl-Z.
bool TextFileReader::ReadBehind()
{
    if (pos_ == 0 && end_ == buffer_.size())
        return false;
    std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    unlooked_ = unlooked_ > pos_ ? unlooked_ - pos_ : 0;
    bufferAt_ += pos_;
    pos_ = 0;
    const size_t got = os::ReadSome(handle_, buffer_.data() + end_, buffer_.size() - end_, path_);
    readAt_ += got;
    if (got == 0)
        drained_ = true;
    // The bytes read are left unlooked at for a Ctrl-Z, as by FillUnlooked.
    end_ += got;
    return true;
}

// The plain loop, for needles the buffer search cannot take: a needle with a
// CR could match across a line end, and no line holds a Ctrl-Z.
bool TextFileReader::SkipLineByLine(std::string_view needle, std::string& line)
{
    const CaselessNeedle caseless(needle);
    do {
        ReadLine(line);
        if (caseless.Find(line.data(), line.size()))
            return true;
    } while (!Eof());
    return false;
}

bool TextFileReader::SkipToLineContaining(std::string_view needle, std::string& line)
{
    RequireOpen();
    if (needle.find_first_of("\r\n\x1A") != std::string_view::npos)
        return SkipLineByLine(needle, line);
    // At the end already: the loop reads one empty line and stops.
    if (TextEndsHere()) {
        line.clear();
        ++linesRead_;
        return needle.empty();
    }
    const CaselessNeedle caseless(needle);
    for (;;) {
        // pos_ is at the start of a line and a byte of it is in the buffer.
        // The bytes not yet looked at for a Ctrl-Z are searched for one too
        // (read in one pass with the needle and the CRs); up to a Ctrl-Z
        // found before, the buffer holds the whole text.
        const char* const data = buffer_.data();
        const char* const from = data + pos_;
        const size_t stop = unlooked_ == end_ && buffer_[end_ - 1] == kCtrlZ ? end_ - 1 : end_;
        const size_t size = stop - pos_;

        // A match holds no CR, so it lies within one line: that line begins
        // after the last CR before it, and after the LF following that CR.
        // The search counts the line ends it passes: before a match, the
        // lines passed over; without one, every line ended in the buffer.
        size_t crs = 0;
        const char* hit = caseless.FindCountingCrs(from, size, crs);
        if (hit && *hit == kCtrlZ) {
            // The text ends there: the bytes before it, which hold no
            // match, are passed over as the buffer's last.
            EndTextAt(size_t(hit - data));
            continue;
        }
        // Every byte before the match (or in the buffer) has been looked at.
        unlooked_ = std::max(unlooked_, hit ? size_t(hit - data) : end_);
        if (hit) {
            if (const char* cr = LastCr(from, size_t(hit - from))) {
                linesRead_ += crs;
                pos_ = size_t(cr - data) + 1;
                if (buffer_[pos_] == '\n')
                    ++pos_;
            }
            ReadLine(line);
            return true;
        }

        // No match: every line ended in the buffer is passed over. The last
        // of them is kept, for it is the last line read when the end follows.
        if (const char* cr = LastCr(from, size)) {
            const char* start = LastCr(from, size_t(cr - from));
            start = start ? start + 1 : from;
            if (start != from && start < cr && *start == '\n')
                ++start;
            line.assign(start, size_t(cr - start));
            linesRead_ += crs;
            pos_ = size_t(cr - data) + 1;
            if (FillUnlooked() && buffer_[pos_] == '\n')
                ++pos_;
            if (TextEndsHere())
                return false;
            continue; // what is left holds no CR, unless the buffer was refilled
        }

        // The buffer holds the beginning of a line whose end has not been
        // read yet, or, when nothing more comes, the last line.
        if (drained_) {
            ReadLine(line);
            return false;
        }
        if (!ReadBehind()) {
            // One line fills the whole buffer: it is read and searched alone.
            ReadLine(line);
            if (caseless.Find(line.data(), line.size()))
                return true;
            if (Eof())
                return false;
        }
    }
}

void TextFileReader::SeekToLine(std::uint64_t offset, size_t linesBefore)
{
    RequireOpen();
    LookForCtrlZ(); // the buffer ends with its first Ctrl-Z before a place in it is taken
    linesRead_ = linesBefore;
    // The bytes the buffer holds are those of the file from bufferAt_ on,
    // up to its first Ctrl-Z: a line that begins among them is read from
    // there, with what was known of the end of the file.
    if (offset >= bufferAt_ && offset - bufferAt_ < end_) {
        pos_ = size_t(offset - bufferAt_);
        return;
    }
    os::SeekTo(handle_, offset, path_);
    bufferAt_ = readAt_ = offset;
    pos_ = end_ = 0;
    drained_ = false;
}

std::string TextFileReader::ReadLine()
{
    std::string line;
    ReadLine(line);
    return line;
}

std::vector<std::string> ReadAllLines(std::string_view path)
{
    TextFileReader reader;
    reader.Open(path);
    std::vector<std::string> lines;
    try {
        do {
            lines.emplace_back();
            reader.ReadLine(lines.back());
        } while (!reader.Eof());
    } catch (const std::bad_alloc&) {
        std::vector<std::string>().swap(lines);
        throw NotEnoughMemoryToRead(reader.Path());
    }
    reader.Close();
    return lines;
}

} // namespace platform
