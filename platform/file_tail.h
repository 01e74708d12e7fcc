#pragma once

#include "platform/file_snapshot.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What a file holds from byte `offset` on, and the file's size at the read.
// For a file that grows by appends (the journal): a reader that keeps the
// size it has read up to reads only what was added since. A file shorter
// than `offset` gives no bytes and its size, so the caller can tell it was
// replaced. Raises IoError; a missing file gives "File not found".
struct FileTail {
    std::string bytes;
    std::uint64_t size = 0;
};
FileTail ReadFileTail(std::string_view path, std::uint64_t offset);

// The whole file at `path` (found ignoring letter case) read into `buffer`,
// which grows when the file does not fit and is kept for the next file, so
// that a pass over thousands of files reads each straight into memory that
// is already there. Gives the bytes read, a view into `buffer`. Raises
// IoError as ReadFileBytes does. With `stamp`, sets it to the stamp of the
// file read, as the system tells it when the file is opened.
std::string_view ReadWholeFile(std::string_view path, std::vector<char>& buffer, FileStamp* stamp = nullptr);

// The file at `path` (found ignoring letter case) read from its start a
// piece of up to `pieceSize` bytes at a time into `buffer`, so that a file
// of any size costs about one piece of memory. `take` is told the bytes it
// left unused of the piece before followed by the new piece (`last` once
// the file has no more: then the view holds only what was left), with
// `slack` bytes of `buffer` after the view that may be read; it sets `used`
// to the bytes it is done with (all of them unless it sets less) and gives
// false to end the reading. Raises IoError as ReadFileBytes does.
using PieceTaker = std::function<bool(std::string_view bytes, bool last, size_t& used)>;
void ReadFileInPieces(std::string_view path, std::vector<char>& buffer, size_t pieceSize, size_t slack,
                      const PieceTaker& take);

} // namespace platform
