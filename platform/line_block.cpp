#include "platform/line_block.h"

#include "platform/io_error.h"
#include "platform/os_file.h"
#include "platform/text_file.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <mutex>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace platform {

namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;

std::uint64_t Rotl(std::uint64_t x, int r)
{
    return (x << r) | (x >> (64 - r));
}

std::uint64_t Mix(std::uint64_t lane, std::uint64_t word)
{
    return Rotl(lane + word * kPrime2, 31) * kPrime1;
}

std::uint64_t Word(const char* p)
{
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

} // namespace

void ContentHash::AddBlock(const char* p)
{
    for (int lane = 0; lane < 4; ++lane)
        lanes_[lane] = Mix(lanes_[lane], Word(p + 8 * lane));
}

void ContentHash::Add(std::string_view bytes)
{
    // An empty view may carry no address at all, which memcpy may not take.
    if (bytes.empty())
        return;
    length_ += bytes.size();
    const char* p = bytes.data();
    size_t n = bytes.size();
    if (tailSize_ > 0) {
        const size_t take = std::min(n, kBlock - tailSize_);
        std::memcpy(tail_ + tailSize_, p, take);
        tailSize_ += take;
        p += take;
        n -= take;
        if (tailSize_ < kBlock)
            return;
        AddBlock(tail_);
        tailSize_ = 0;
    }
    for (; n >= kBlock; p += kBlock, n -= kBlock)
        AddBlock(p);
    std::memcpy(tail_, p, n);
    tailSize_ = n;
}

std::uint64_t ContentHash::Value() const
{
    std::uint64_t h = Rotl(lanes_[0], 1) + Rotl(lanes_[1], 7) + Rotl(lanes_[2], 12) + Rotl(lanes_[3], 18);
    for (size_t i = 0; i < tailSize_; ++i)
        h = Rotl(h ^ (std::uint64_t(static_cast<unsigned char>(tail_[i])) * kPrime1), 11) * kPrime2;
    h ^= length_;
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    return h;
}

std::uint64_t HashOf(std::string_view bytes)
{
    ContentHash hash;
    hash.Add(bytes);
    return hash.Value();
}

namespace {

// The memory of the blocks let go, kept for the next ones: a buffer of
// bytes and chunks of line starts. Reading into pages that are resident
// already spares the kernel a fault, a clearing and a charge per page.
class SpareMemory {
public:
    static constexpr size_t kMaxBytes = size_t(64) << 20;
    static constexpr size_t kMaxChunks = 32; // 2,097,152 lines

    // Never destroyed: a block may be let go while the program ends.
    static SpareMemory& Instance()
    {
        static SpareMemory* const spare = new SpareMemory;
        return *spare;
    }

    // A buffer of at least `need` bytes (its capacity in its deleter); a
    // fresh one when the kept one is too small or far too big.
    FileBytes TakeBytes(size_t need)
    {
        {
            const std::lock_guard lock(mutex_);
            const size_t capacity = bytes_.get_deleter().capacity;
            if (bytes_ && capacity >= need && capacity / 4 <= need + (size_t(64) << 10))
                return std::move(bytes_);
        }
        return FreshBytes(need);
    }
    static FileBytes FreshBytes(size_t need) { return FileBytes(os::TakeFileMemory(need), FileBytesDeleter{need}); }
    void KeepBytes(FileBytes bytes)
    {
        if (!bytes || bytes.get_deleter().capacity > kMaxBytes)
            return;
        FileBytes old;
        const std::lock_guard lock(mutex_);
        old = std::move(bytes_);
        bytes_ = std::move(bytes);
    }

    template <size_t kChunk>
    std::unique_ptr<std::uint64_t[]> TakeChunk()
    {
        {
            const std::lock_guard lock(mutex_);
            if (!chunks_.empty()) {
                std::unique_ptr<std::uint64_t[]> chunk = std::move(chunks_.back());
                chunks_.pop_back();
                return chunk;
            }
        }
        return std::make_unique_for_overwrite<std::uint64_t[]>(kChunk);
    }
    void KeepChunks(std::vector<std::unique_ptr<std::uint64_t[]>>& chunks)
    {
        const std::lock_guard lock(mutex_);
        while (!chunks.empty() && chunks_.size() < kMaxChunks) {
            chunks_.push_back(std::move(chunks.back()));
            chunks.pop_back();
        }
    }

private:
    std::mutex mutex_;
    FileBytes bytes_;
    std::vector<std::unique_ptr<std::uint64_t[]>> chunks_;
};

} // namespace

void FileBytesDeleter::operator()(char* data) const noexcept
{
    os::GiveBackFileMemory(data, capacity);
}

LineBlock::~LineBlock()
{
    SpareMemory& spare = SpareMemory::Instance();
    spare.KeepBytes(std::move(bytes_));
    spare.KeepChunks(starts_);
}

void LineBlock::AddChunk()
{
    starts_.push_back(SpareMemory::Instance().TakeChunk<kChunk>());
}

namespace {

// The next CR in [p + at, p + end), or `end`. Lines are short: sixteen
// bytes are looked at per step in place of a library call per line.
size_t NextCr(const char* p, size_t at, size_t end)
{
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    for (; at + 16 <= end; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        if (const unsigned bits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, cr))))
            return at + size_t(std::countr_zero(bits));
    }
#endif
    for (; at < end; ++at)
        if (p[at] == '\r')
            return at;
    return end;
}

// Closes the file as it goes, reporting nothing, unless `done` says that
// it has been closed already: after a read that failed or ran out of
// memory, and at the end of HashFile.
struct CloseUnlessDone {
    os::Handle file;
    const std::string& path;
    bool done = false;
    ~CloseUnlessDone()
    {
        if (!done) {
            try {
                os::CloseFile(file, path);
            } catch (const IoError&) {
            }
        }
    }
};

} // namespace

namespace {

// The line ends of the steps of 64 bytes from p, found before the lines
// are: for each of up to `steps` steps, bit i of crs[k] set where
// p[64 * k + i] is a CR and of lfs[k] where it is an LF, up to the first
// step that holds a Ctrl-Z. Gives the number of steps done (that step's
// index, when one holds a Ctrl-Z). Each step's bytes are loaded once for
// the three bytes looked for.
using CrMasksFn = size_t (*)(const char* p, size_t steps, std::uint64_t* crs, std::uint64_t* lfs);

#if defined(__SSE2__)
size_t CrMasks16(const char* p, size_t steps, std::uint64_t* crs, std::uint64_t* lfs)
{
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i ctrlZ = _mm_set1_epi8(char(kCtrlZ));
    for (size_t k = 0; k < steps; ++k, p += 64) {
        const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        const __m128i b2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
        const __m128i b3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48));
        const __m128i z = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b0, ctrlZ), _mm_cmpeq_epi8(b1, ctrlZ)),
                                       _mm_or_si128(_mm_cmpeq_epi8(b2, ctrlZ), _mm_cmpeq_epi8(b3, ctrlZ)));
        if (_mm_movemask_epi8(z) != 0)
            return k;
        crs[k] = std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(b0, cr)))) |
                 std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(b1, cr)))) << 16 |
                 std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(b2, cr)))) << 32 |
                 std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(b3, cr)))) << 48;
        lfs[k] = std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(b0, lf)))) |
                 std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(b1, lf)))) << 16 |
                 std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(b2, lf)))) << 32 |
                 std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(b3, lf)))) << 48;
    }
    return steps;
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// The same, a step in one load where the processor has AVX-512BW.
[[gnu::target("avx512f,avx512bw")]] size_t CrMasks64(const char* p, size_t steps, std::uint64_t* crs,
                                                     std::uint64_t* lfs)
{
    const __m512i cr = _mm512_set1_epi8('\r');
    const __m512i lf = _mm512_set1_epi8('\n');
    const __m512i ctrlZ = _mm512_set1_epi8(char(kCtrlZ));
    for (size_t k = 0; k < steps; ++k, p += 64) {
        const __m512i bytes = _mm512_loadu_si512(p);
        if (_mm512_cmpeq_epi8_mask(bytes, ctrlZ) != 0)
            return k;
        crs[k] = _mm512_cmpeq_epi8_mask(bytes, cr);
        lfs[k] = _mm512_cmpeq_epi8_mask(bytes, lf);
    }
    return steps;
}
#endif

#if defined(__SSE2__)
CrMasksFn ChooseCrMasks()
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (__builtin_cpu_supports("avx512bw"))
        return CrMasks64;
#endif
    return CrMasks16;
}
#endif

} // namespace

void LineBlock::BeginLines(LineScan& scan)
{
    scan = LineScan{};
    AddStart(0);
    ++count_;
}

void LineBlock::FindLinesIn(LineScan& scan, size_t limit)
{
    // The text ends at the first Ctrl-Z; the lines are read as the classic
    // loop reads them: a line, then another while the text goes on.
#if defined(__SSE2__)
    // One pass over the bytes finds the line ends, 64 bytes a step, until
    // the block of 64 that holds a Ctrl-Z, if any: every CR ends a line,
    // and the next begins after it and its LF. A step is taken only when
    // the byte after it is there too (the LF after a CR at its end). The
    // steps' CRs are found a batch at a time, then their lines.
    if (!scan.wholeSteps)
        return;
    static const CrMasksFn crMasks = ChooseCrMasks();
    constexpr size_t kBatch = 64; // steps: 4 KiB
    std::uint64_t masks[kBatch], lfs[kBatch];
    const char* const data = bytes_.get();
    LineVisitor* const visitor = visitor_;
    ViewRoom room;
    std::string_view* const views = room.Views();
    while (scan.from + 64 <= limit) {
        const size_t steps = std::min(kBatch, (limit - scan.from) / 64);
        const size_t done = crMasks(data + scan.from, steps, masks, lfs);
        // The batch's lines, each stored and its view made as its CR is
        // met, then told to the visitor in one call while the batch's
        // bytes are still in the nearest cache. The counts and the chunk
        // are kept in locals: stores through the chunk could otherwise be
        // stores to them.
        const size_t size = size_;
        size_t from = scan.from, at = scan.at, count = count_, stored = starts_count_;
        std::uint64_t* chunk = (stored & (kChunk - 1)) != 0 ? starts_.back().get() : nullptr;
        size_t viewed = 0;
        bool ended = false;
        for (size_t k = 0; k < done && !ended; ++k, from += 64) {
            for (std::uint64_t ends = masks[k]; ends != 0; ends &= ends - 1) {
                const unsigned bit = unsigned(std::countr_zero(ends));
                const size_t cr = from + bit;
                // The line found ends at its CR (LineIn(at, next)).
                if (visitor) {
                    new (&views[viewed]) std::string_view(data + at, cr - at);
                    if (++viewed == ViewRoom::kLines) {
                        visitor->VisitLines(visited_, views, viewed);
                        visited_ += viewed;
                        viewed = 0;
                    }
                }
                at = cr + 1;
                // The LF after a CR: from the step's mask, or the next byte
                // after its last.
                if (bit < 63)
                    at += size_t((lfs[k] >> (bit + 1)) & 1);
                else if (at < size && data[at] == '\n')
                    ++at;
                if ((stored & (kChunk - 1)) == 0) {
                    AddChunk();
                    chunk = starts_.back().get();
                }
                chunk[stored & (kChunk - 1)] = at;
                ++stored;
                if (at >= size) {
                    ended = true;
                    break;
                }
                ++count;
            }
        }
        scan.from = from;
        scan.at = at;
        count_ = count;
        starts_count_ = stored;
        if (viewed > 0) {
            visitor->VisitLines(visited_, views, viewed);
            visited_ += viewed;
        }
        if (ended) {
            scan.wholeSteps = false;
            scan.ended = true;
            return;
        }
        if (done < steps) {
            scan.wholeSteps = false;
            return;
        }
    }
#else
    (void)scan;
    (void)limit;
#endif
}

void LineBlock::FinishLines(LineScan& scan)
{
    const char* const data = bytes_.get();
    FindLinesIn(scan, size_);
    if (scan.ended)
        return; // the last line ended with the bytes
    size_t at = scan.at;
    const size_t from = scan.from;
    const void* z = from < size_ ? std::memchr(data + from, kCtrlZ, size_ - from) : nullptr;
    const size_t end = z ? size_t(static_cast<const char*>(z) - data) : size_;
    // A line found after a CR where the text ends at a Ctrl-Z is none.
    if (at > 0 && at >= end) {
        --count_;
        return;
    }
    for (;;) {
        const size_t next = NextCr(data, at, end);
        if (next == end) {
            AddStart(end);
            return;
        }
        at = next + 1;
        if (at < end && data[at] == '\n')
            ++at;
        AddStart(at);
        if (at >= end)
            return;
        ++count_;
    }
}

void LineBlock::FindLines()
{
    LineScan scan;
    BeginLines(scan);
    FinishLines(scan);
}

std::shared_ptr<const LineBlock> LineBlock::FromBytes(std::string_view bytes)
{
    std::shared_ptr<LineBlock> block(new LineBlock);
    block->bytes_ = SpareMemory::Instance().TakeBytes(bytes.size() + 1);
    if (!bytes.empty())
        std::memcpy(block->bytes_.get(), bytes.data(), bytes.size());
    block->size_ = bytes.size();
    block->FindLines();
    return block;
}

std::shared_ptr<const LineBlock> LineBlock::Read(std::string_view path)
{
    try {
        return ReadWhole(path, nullptr);
    } catch (const std::bad_alloc&) {
        throw NotEnoughMemoryToRead(path);
    }
}

std::shared_ptr<const LineBlock> LineBlock::Read(std::string_view path, LineVisitor& visitor)
{
    try {
        return ReadWhole(path, &visitor);
    } catch (const std::bad_alloc&) {
        throw NotEnoughMemoryToRead(path);
    }
}

std::shared_ptr<const LineBlock> LineBlock::ReadWhole(std::string_view path, LineVisitor* visitor)
{
    // The bytes are read a piece at a time, each piece's lines found (and
    // told to the visitor) while it is still in the processor's cache: one
    // pass over the memory in place of one for the read and one for the
    // lines.
    constexpr size_t kPiece = size_t(256) << 10;
    std::shared_ptr<LineBlock> block(new LineBlock);
    block->visitor_ = visitor;
    os::FileFacts facts;
    const os::Handle file = os::OpenRegularFile(path, block->path_, facts);
    CloseUnlessDone guard{file, block->path_};
    // The size the file had when opened; a file that grows meanwhile is
    // read on to its end.
    block->bytes_ = SpareMemory::Instance().TakeBytes(size_t(facts.size) + 1);
    size_t capacity = block->bytes_.get_deleter().capacity;
    if (visitor)
        visitor->Begin(std::uint64_t(facts.size));
    LineScan scan;
    block->BeginLines(scan);
    size_t have = 0;
    for (;;) {
        if (have == capacity) {
            const size_t grown = capacity * 2;
            FileBytes bigger = SpareMemory::FreshBytes(grown);
            std::memcpy(bigger.get(), block->bytes_.get(), have);
            block->bytes_ = std::move(bigger);
            capacity = grown;
        }
        const size_t got =
            os::ReadSome(file, block->bytes_.get() + have, std::min(capacity - have, kPiece), block->path_);
        if (got == 0)
            break;
        have += got;
        // Every step whose next byte is read too: a CR at a step's end may
        // be followed by its LF.
        block->size_ = have;
        block->FindLinesIn(scan, have - 1);
    }
    guard.done = true;
    os::CloseFile(file, block->path_);
    block->size_ = have;
    block->stamp_.exists = true;
    block->stamp_.device = facts.id.volume;
    block->stamp_.inode = facts.id.index;
    block->stamp_.size = std::int64_t(have);
    block->stamp_.modified = facts.modified;
    block->FinishLines(scan);
    block->visitor_ = nullptr;
    return block;
}

std::uint64_t LineBlock::Hash() const
{
    if (!hashed_) {
        hash_ = HashOf(Bytes());
        hashed_ = true;
    }
    return hash_;
}

std::uint64_t HashFile(std::string_view path)
{
    std::string resolved;
    os::FileFacts facts;
    const os::Handle file = os::OpenRegularFile(path, resolved, facts);
    const CloseUnlessDone guard{file, resolved};
    ContentHash hash;
    std::vector<char> buffer(TextFileReader::kDefaultBufferSize);
    while (const size_t got = os::ReadSome(file, buffer.data(), buffer.size(), resolved))
        hash.Add(std::string_view(buffer.data(), got));
    return hash.Value();
}

} // namespace platform
