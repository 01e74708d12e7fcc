#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "review/log_line.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace review {

// The mode, date and time fields that FieldWalk gives first, found from bit
// masks of the line's characters 9 to 40, for a pass over a whole log that
// tells most lines apart by their time. Lines of one log mostly share their
// layout: when the blanks and low characters up to the time lie where they
// lay in the last line walked, the fields lie where they lay there, and no
// walk is needed. A field Read() gives is the field FieldWalk gives, at the
// same place. `known` is false when the masks do not settle the fields (a
// short line, fields reaching past the 40th character); then FieldWalk
// gives them.
struct LeadingFields {
    bool known = false;
    std::string_view mode, date, time;
};

class LeadingFieldReader {
public:
    // Inlined into the pass over the lines, which this is most of.
    [[gnu::always_inline]] LeadingFields Read(std::string_view line)
    {
        LeadingFields f;
        if (line.size() < kFirst + kWidth)
            return f;
        std::uint32_t blanks = 0, lows = 0; // bit i: character kFirst + i
        Masks(line.data() + kFirst, blanks, lows);
        if (layoutBits_ != 0 && (((blanks ^ layoutBlanks_) | (lows ^ layoutLows_)) & layoutBits_) == 0) {
            if (!BeforeEnd(line, lows, layoutBits_))
                return f;
            f.known = true;
            f.mode = At(line, mode_);
            f.date = At(line, date_);
            f.time = At(line, time_);
            return f;
        }
        Walk(line, blanks, lows, f);
        return f;
    }

private:
    static constexpr size_t kFirst = 8, kWidth = 32;
    struct Span {
        unsigned at = 0, size = 0;
    };
    // The span lies in the window, so in the line.
    static std::string_view At(std::string_view line, const Span& span)
    {
        return {line.data() + kFirst + span.at, span.size};
    }

    [[gnu::always_inline]] static void Masks(const char* s, std::uint32_t& blanks, std::uint32_t& lows)
    {
#if defined(__SSE2__)
        for (size_t half = 0; half < kWidth / 16; ++half) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * half));
            const __m128i blank = _mm_cmpeq_epi8(x, _mm_set1_epi8(' '));
            const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(0x20)), x); // x <= 0x20
            blanks |= std::uint32_t(std::uint16_t(_mm_movemask_epi8(blank))) << (16 * half);
            lows |= std::uint32_t(std::uint16_t(_mm_movemask_epi8(low))) << (16 * half);
        }
#else
        constexpr std::uint64_t kOnes = 0x0101010101010101ull;
        constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
        constexpr std::uint64_t kHighs = 0x8080808080808080ull;
        for (size_t w = 0; w < kWidth / 8; ++w) {
            std::uint64_t x;
            std::memcpy(&x, s + 8 * w, 8);
            const std::uint64_t y = x ^ (kOnes * ' ');
            // Exact per byte, no carry between bytes: high bit set for a
            // zero byte of y (a blank), and for a byte of x below 0x21.
            const std::uint64_t blank = ~(((y & kLow7) + kLow7) | y) & kHighs;
            const std::uint64_t low = ~(((x & kLow7) + kOnes * 0x5F) | x) & kHighs;
            for (unsigned i = 0; i < 8; ++i) {
                const unsigned byte = std::endian::native == std::endian::little ? i : 7 - i;
                blanks |= std::uint32_t((blank >> (8 * byte + 7)) & 1) << (8 * w + i);
                lows |= std::uint32_t((low >> (8 * byte + 7)) & 1) << (8 * w + i);
            }
        }
#endif
    }

    // The rules trim the end of the line: the characters `bits` covers must
    // lie before the line's trailing characters 0x00 to 0x20. A character
    // above 0x20 after them in the window shows it without looking further.
    static bool BeforeEnd(std::string_view line, std::uint32_t lows, std::uint32_t bits)
    {
        if ((~lows & ~bits) != 0)
            return true;
        size_t end = line.size();
        while (end > 0 && static_cast<unsigned char>(line[end - 1]) <= 0x20)
            --end;
        return end >= kFirst + size_t(std::bit_width(bits));
    }

    // The rules' steps on the masks; notes the layout when they settle.
    void Walk(std::string_view line, std::uint32_t blanks, std::uint32_t lows, LeadingFields& f)
    {
        const std::uint64_t blanks64 = blanks, notLow = ~std::uint64_t(lows) & 0xFFFFFFFFull;
        // Where the text left after a drop begins: past `blank`, low ones skipped.
        const auto after = [&](unsigned blank, unsigned& pos) {
            const std::uint64_t rest = notLow >> (blank + 1);
            if (rest == 0)
                return false;
            pos = blank + 1 + unsigned(std::countr_zero(rest));
            return true;
        };
        // Takes the field at `pos`; `blank` is the blank that ends it.
        const auto take = [&](unsigned pos, Span& span, unsigned& blank) {
            const std::uint64_t rest = blanks64 >> pos;
            if (rest == 0)
                return false;
            blank = pos + unsigned(std::countr_zero(rest));
            // The field less its trailing low characters; its first is none.
            const std::uint64_t kept = notLow & ((std::uint64_t(1) << blank) - 1);
            span = {pos, 64 - unsigned(std::countl_zero(kept)) - pos};
            return true;
        };
        if (blanks == 0)
            return;
        unsigned pos = 0, blank = 0;
        Span mode, date, time;
        if (!after(unsigned(std::countr_zero(blanks64)), pos) || !take(pos, mode, blank) || !after(blank, pos) ||
            !take(pos, date, blank) || !after(blank, pos) || !take(pos, time, blank))
            return;
        // The fields came from the characters up to the blank after the time.
        const std::uint32_t bits = blank >= 31 ? 0xFFFFFFFFu : (std::uint32_t(1) << (blank + 1)) - 1;
        if (!BeforeEnd(line, lows, bits))
            return;
        layoutBits_ = bits;
        layoutBlanks_ = blanks;
        layoutLows_ = lows;
        mode_ = mode;
        date_ = date;
        time_ = time;
        f.known = true;
        f.mode = At(line, mode);
        f.date = At(line, date);
        f.time = At(line, time);
    }

    std::uint32_t layoutBits_ = 0; // none noted yet
    std::uint32_t layoutBlanks_ = 0, layoutLows_ = 0;
    Span mode_, date_, time_;
};

} // namespace review
