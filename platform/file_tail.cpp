// Reading a file whole or from an offset, over the per-system calls of
// os_file.h.

#include "platform/file_tail.h"

#include "platform/os_file.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// The open file, given up (nothing reported) however the read ends: a
// failure to close a file only read changes nothing that was read.
class ReadHandle {
public:
    explicit ReadHandle(os::Handle handle) : handle_(handle) {}
    ~ReadHandle() { os::Discard(handle_); }
    ReadHandle(const ReadHandle&) = delete;
    ReadHandle& operator=(const ReadHandle&) = delete;

    os::Handle get() const { return handle_; }

private:
    os::Handle handle_;
};

} // namespace

FileTail ReadFileTail(std::string_view path, std::uint64_t offset)
{
    std::string resolved;
    FileTail tail;
    const ReadHandle file(os::OpenForTail(path, resolved, tail.size));
    if (tail.size > offset)
        tail.bytes.reserve(size_t(tail.size - offset));
    std::uint64_t at = offset;
    char buffer[65536];
    // Up to the end as it is now: rows appended meanwhile count too.
    while (const size_t got = os::ReadSomeAt(file.get(), buffer, sizeof buffer, at, resolved)) {
        tail.bytes.append(buffer, got);
        at += got;
    }
    if (!tail.bytes.empty())
        tail.size = std::max(tail.size, at);
    return tail;
}

std::string_view ReadWholeFile(std::string_view path, std::vector<char>& buffer, FileStamp* stamp)
{
    std::string resolved;
    std::int64_t length = -1;
    os::FileFacts facts;
    const ReadHandle file(os::OpenForWholeRead(path, resolved, length, stamp ? &facts : nullptr));
    if (stamp)
        *stamp = FileStamp{true, facts.id.volume, facts.id.index, facts.size, facts.modified};
    // One byte more than the size: the read that finds the end needs room.
    if (length >= 0 && size_t(length) + 1 > buffer.size())
        buffer.resize(std::max(size_t(length) + 1, buffer.size() * 2));
    if (buffer.empty())
        buffer.resize(4096);
    size_t size = 0;
    for (;;) {
        if (size == buffer.size())
            buffer.resize(buffer.size() * 2);
        const size_t got = os::ReadSome(file.get(), buffer.data() + size, buffer.size() - size, resolved);
        if (got == 0)
            break;
        size += got;
    }
    return {buffer.data(), size};
}

void ReadFileInPieces(std::string_view path, std::vector<char>& buffer, size_t pieceSize, size_t slack,
                      const PieceTaker& take)
{
    std::string resolved;
    std::int64_t length = -1;
    const ReadHandle file(os::OpenForWholeRead(path, resolved, length));
    pieceSize = std::max<size_t>(pieceSize, 1);
    size_t kept = 0;
    for (;;) {
        if (buffer.size() < kept + pieceSize + slack)
            buffer.resize(kept + pieceSize + slack);
        const size_t got = os::ReadSome(file.get(), buffer.data() + kept, pieceSize, resolved);
        const size_t have = kept + got;
        size_t used = have;
        if (!take(std::string_view(buffer.data(), have), got == 0, used) || got == 0)
            return;
        used = std::min(used, have);
        std::memmove(buffer.data(), buffer.data() + used, have - used);
        kept = have - used;
    }
}

} // namespace platform
