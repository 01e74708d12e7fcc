#pragma once

#include "platform/file_snapshot.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A hash of a file's content, the same whether the bytes are in memory or
// read from the file piece by piece (see HashFile).
class ContentHash {
public:
    void Add(std::string_view bytes);
    std::uint64_t Value() const;

private:
    static constexpr size_t kBlock = 32; // four lanes of eight bytes
    void AddBlock(const char* p);

    std::uint64_t lanes_[4] = {0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull,
                               0x27D4EB2F165667C5ull};
    std::uint64_t length_ = 0;
    char tail_[kBlock] = {};
    size_t tailSize_ = 0;
};
std::uint64_t HashOf(std::string_view bytes);

// Told each line of a block as the block's read finds it, in order, while
// its bytes are still in the processor's cache: what a user derives from
// every line (an index, say) is made in the same pass as the line ends.
class LineVisitor {
public:
    // Before the first line: the file's size when it was opened.
    virtual void Begin(std::uint64_t bytes) { (void)bytes; }
    // Line `index`, as LineBlock::Line(index) gives it.
    virtual void Visit(size_t index, std::string_view line) = 0;
    // Lines first to first + count - 1, in order: as many Visits, in one
    // call for the lines of a batch found together.
    virtual void VisitLines(size_t first, const std::string_view* lines, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            Visit(first + i, lines[i]);
    }

protected:
    ~LineVisitor() = default;
};

// The memory of a block's bytes, `capacity` bytes long, given back to the
// system as it was taken from it (see LineBlock).
struct FileBytesDeleter {
    size_t capacity = 0;
    void operator()(char* data) const noexcept;
};
using FileBytes = std::unique_ptr<char[], FileBytesDeleter>;

// A classic text file read whole into one block, with where each of its
// lines begins beside it: the lines as ReadAllLines gives them (CR or CR LF
// ends a line, a lone LF is an ordinary byte, a Ctrl-Z ends the text, an
// empty file has one empty line), each a view into the block. The block
// holds every byte of the file as it was read, also what follows a Ctrl-Z,
// so it is that file's content until the file is written again; the
// file's stamp at the read tells whether it still is.
class LineBlock {
public:
    LineBlock(const LineBlock&) = delete;
    LineBlock& operator=(const LineBlock&) = delete;
    // Its memory is kept for the next block read (see Read).
    ~LineBlock();

    // Reads the file at `path` (found ignoring letter case) as a
    // TextFileReader opens it; raises its I/O errors, and "Not enough memory
    // to read <name>" for a file too big to be held. The memory of the last
    // block let go (of up to 64 MiB, with its line starts) is read into when
    // it fits: the pages of a fresh buffer are not touched for the first
    // time at every log shown.
    static std::shared_ptr<const LineBlock> Read(std::string_view path);
    // The same, each line told to `visitor` as it is found (see
    // LineVisitor); a read that fails has told it some lines, or none.
    static std::shared_ptr<const LineBlock> Read(std::string_view path, LineVisitor& visitor);
    // The lines of `bytes`, as a file of those bytes gives them.
    static std::shared_ptr<const LineBlock> FromBytes(std::string_view bytes);

    size_t Count() const { return count_; }
    std::string_view Line(size_t i) const { return LineIn(StartOf(i), StartOf(i + 1)); }
    // The address of line i's first byte.
    const char* LineData(size_t i) const { return bytes_.get() + StartOf(i); }

    // The whole content as read.
    std::string_view Bytes() const { return {bytes_.get(), size_}; }
    // The path it was read from, as found on disk, and the file's stamp then
    // (for FromBytes: empty, and a stamp of no file).
    const std::string& Path() const { return path_; }
    const FileStamp& Stamp() const { return stamp_; }
    // HashOf(Bytes()), computed once on the first call.
    std::uint64_t Hash() const;

    // What a user derives from the lines (an index, say), made by `make`
    // from the block on the first call for that type and kept with the
    // block from then on: a block never changes. Not for several threads
    // at once, as Hash().
    template <typename T, typename Make>
    const T& Derived(Make&& make) const
    {
        if (const T* kept = Find<T>())
            return *kept;
        std::shared_ptr<const T> data = std::make_shared<const T>(make(*this));
        const T& made = *data;
        derived_.push_back(DerivedSlot{KeyOf<T>(), std::move(data)});
        return made;
    }
    // Keeps `data` as what Derived<T> gives from now on (made beforehand,
    // by a visitor of the read, say), unless that is made already.
    template <typename T>
    void Keep(std::shared_ptr<const T> data) const
    {
        if (!Find<T>())
            derived_.push_back(DerivedSlot{KeyOf<T>(), std::move(data)});
    }

private:
    static constexpr unsigned kChunkBits = 16;
    static constexpr size_t kChunk = size_t(1) << kChunkBits;

    LineBlock() = default;
    static std::shared_ptr<const LineBlock> ReadWhole(std::string_view path, LineVisitor* visitor);
    // The line ends, found as the bytes come: FindLinesIn settles the bytes
    // before `limit` (while more may follow), FinishLines the rest once all
    // are read.
    struct LineScan {
        size_t at = 0;          // where the last line found begins
        size_t from = 0;        // the bytes before it are settled
        bool wholeSteps = true; // no Ctrl-Z met in the steps of 64 bytes yet
        bool ended = false;     // the last line ended with the bytes
    };
    void BeginLines(LineScan& scan);
    void FindLinesIn(LineScan& scan, size_t limit);
    void FinishLines(LineScan& scan);
    void FindLines();
    // The line that runs from `start` to the next line's `end`, less its
    // CR or its CR LF.
    std::string_view LineIn(std::uint64_t start, std::uint64_t end) const
    {
        if (end > start && bytes_[end - 1] == '\r')
            end -= 1;
        else if (end - start >= 2 && bytes_[end - 1] == '\n' && bytes_[end - 2] == '\r')
            end -= 2;
        return {bytes_.get() + start, size_t(end - start)};
    }
    void StoreStart(std::uint64_t start)
    {
        if ((starts_count_ & (kChunk - 1)) == 0)
            AddChunk();
        starts_.back()[starts_count_ & (kChunk - 1)] = start;
        ++starts_count_;
    }
    // Room for the views of a batch of lines told to the visitor, left
    // uncleared: each view is made in it as its line is found (clearing
    // it at every batch cost as many stores as the bytes read).
    struct ViewRoom {
        static constexpr size_t kLines = 256;
        alignas(std::string_view) unsigned char bytes[kLines * sizeof(std::string_view)];
        std::string_view* Views() { return reinterpret_cast<std::string_view*>(bytes); }
    };
    // The lines whose ends are found and that the visitor has not been
    // told yet, told in order: the start of a line after the first ends
    // the line before it.
    void VisitFound()
    {
        if (!visitor_ || visited_ + 1 >= starts_count_)
            return;
        ViewRoom room;
        std::string_view* const lines = room.Views();
        std::uint64_t start = StartOf(visited_);
        while (visited_ + 1 < starts_count_) {
            // The batch ends at the end of a chunk: its starts are read from
            // the one chunk.
            const size_t next = visited_ + 1;
            const size_t inChunk = kChunk - (next & (kChunk - 1));
            const size_t count = std::min({ViewRoom::kLines, starts_count_ - next, inChunk});
            const std::uint64_t* const ends = &starts_[next >> kChunkBits][next & (kChunk - 1)];
            for (size_t i = 0; i < count; ++i) {
                const std::uint64_t end = ends[i];
                new (&lines[i]) std::string_view(LineIn(start, end));
                start = end;
            }
            visitor_->VisitLines(visited_, lines, count);
            visited_ += count;
        }
    }
    void AddStart(std::uint64_t start)
    {
        StoreStart(start);
        VisitFound();
    }
    template <typename T>
    static const void* KeyOf()
    {
        static const char key = 0; // one for each type
        return &key;
    }
    template <typename T>
    const T* Find() const
    {
        for (const DerivedSlot& slot : derived_)
            if (slot.key == KeyOf<T>())
                return static_cast<const T*>(slot.data.get());
        return nullptr;
    }
    void AddChunk();
    std::uint64_t StartOf(size_t i) const { return starts_[i >> kChunkBits][i & (kChunk - 1)]; }

    FileBytes bytes_;
    size_t size_ = 0;
    size_t count_ = 0;
    // Where line i begins, by chunks of kChunk lines, and after the last
    // line where it ends with its line end: a chunk is never copied as the
    // lines are found, and never more than one is partly filled.
    std::vector<std::unique_ptr<std::uint64_t[]>> starts_;
    size_t starts_count_ = 0;
    std::string path_;
    FileStamp stamp_;
    mutable std::uint64_t hash_ = 0;
    mutable bool hashed_ = false;
    struct DerivedSlot {
        const void* key = nullptr;
        std::shared_ptr<const void> data;
    };
    mutable std::vector<DerivedSlot> derived_;
    LineVisitor* visitor_ = nullptr; // while the lines are found
    size_t visited_ = 0;             // the lines told to it
};

// HashOf the file's content, read piece by piece (found ignoring letter
// case). Raises IoError when it cannot be read.
std::uint64_t HashFile(std::string_view path);

} // namespace platform
