#include "text_file.h"

#include "file_system.h"
#include "io_error.h"
#include "os_file.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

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
        // The rest (all of it without vectors): jump between the occurrences
        // of the last byte when it is no letter (an underscore, say: rare in
        // text), else place by place.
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

private:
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
    const __m128i cr = _mm_set1_epi8('\r');
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        count += size_t(std::popcount(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, cr)))));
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

namespace os {

Handle OpenRegularFile(std::string_view path, std::string& resolved, FileFacts& facts)
{
    CheckPathText(path);
    resolved = ResolvePath(path);
    return OpenForReading(resolved, facts);
}

} // namespace os

void TextFileReader::Open(std::string_view path)
{
    if (handle_ != -1)
        Close();
    std::string resolved;
    os::FileFacts facts;
    handle_ = os::OpenRegularFile(path, resolved, facts);
    dev_ = facts.id.volume;
    ino_ = facts.id.index;
    ++HeldFiles()[{dev_, ino_}];
    path_ = std::move(resolved);
    buffer_.resize(bufferSize_);
    pos_ = end_ = 0;
    drained_ = false;
    linesRead_ = 0;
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
    if (pos_ < end_)
        return true;
    if (drained_)
        return false;
    const size_t got = os::ReadSome(handle_, buffer_.data(), buffer_.size(), path_);
    pos_ = 0;
    end_ = got;
    if (got == 0)
        drained_ = true;
    // Nothing after a Ctrl-Z is ever read: the buffer ends with the
    // first one, so the lines need only be searched for their CR.
    if (const void* z = std::memchr(buffer_.data(), kCtrlZ, end_)) {
        end_ = size_t(static_cast<const char*>(z) - buffer_.data()) + 1;
        drained_ = true;
    }
    return got > 0;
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
bool TextFileReader::ReadBehind()
{
    if (pos_ == 0 && end_ == buffer_.size())
        return false;
    std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
    const size_t got = os::ReadSome(handle_, buffer_.data() + end_, buffer_.size() - end_, path_);
    if (got == 0)
        drained_ = true;
    char* const fresh = buffer_.data() + end_;
    end_ += got;
    // As in Fill: the buffer ends with the first Ctrl-Z.
    if (const void* z = std::memchr(fresh, kCtrlZ, got)) {
        end_ = size_t(static_cast<const char*>(z) - buffer_.data()) + 1;
        drained_ = true;
    }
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
    if (!Fill() || buffer_[pos_] == kCtrlZ) {
        line.clear();
        ++linesRead_;
        return needle.empty();
    }
    const CaselessNeedle caseless(needle);
    for (;;) {
        // pos_ is at the start of a line and a byte of it is in the buffer.
        const char* const data = buffer_.data();
        const char* const from = data + pos_;
        const size_t stop = buffer_[end_ - 1] == kCtrlZ ? end_ - 1 : end_;
        const size_t size = stop - pos_;

        // A match holds no CR, so it lies within one line: that line begins
        // after the last CR before it, and after the LF following that CR.
        if (const char* hit = caseless.Find(from, size)) {
            if (const char* cr = LastCr(from, size_t(hit - from))) {
                linesRead_ += CountCrs(from, size_t(cr - from) + 1);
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
            linesRead_ += CountCrs(from, size_t(cr - from) + 1);
            pos_ = size_t(cr - data) + 1;
            if (Fill() && buffer_[pos_] == '\n')
                ++pos_;
            if (Eof())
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
    do {
        lines.emplace_back();
        reader.ReadLine(lines.back());
    } while (!reader.Eof());
    reader.Close();
    return lines;
}

} // namespace platform
