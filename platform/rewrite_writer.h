#pragma once

#include "platform/io_error.h"
#include "platform/line_block.h"
#include "platform/safe_rewrite.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// What the crash-safe rewrite of each system (posix/, win32/
// safe_rewrite.cpp) shares: the writer of the new content and the test
// seam's faults.
namespace platform {

namespace fault {
// The fault the next rewrites are to meet.
const RewriteFault& Current();
} // namespace fault

// The error a rewrite of `path` meets for the system's error number `error`
// (errno; GetLastError on Windows).
IoError SystemError(int error, std::string_view path);

// Puts the new content into the temporary file: lines each followed by
// CR LF or bytes as they are, buffered, with the hash of all that went out;
// a write fault of the test seam fails it after the bytes it names.
class LineWriter {
public:
    // Writes some of the bytes (at least one) to the file, gives how many;
    // raises the system's error.
    using Sink = std::function<size_t(const char* data, size_t size)>;

    LineWriter(Sink sink, std::string_view path);

    void Put(std::string_view line);
    // Bytes as they are, no line end added.
    void PutBytes(std::string_view bytes);
    void Flush();

    std::uint64_t Hash() const { return hash_.Value(); }

private:
    void WriteAll(const char* data, size_t size);

    Sink sink_;
    std::string path_;
    std::string buffer_;
    size_t written_ = 0;
    ContentHash hash_;
};

using ContentWriter = std::function<void(LineWriter&)>;

// A fresh name of the temporary-file scheme (IsTemporaryName), random.
std::string NewTemporaryName();

// The refusal of a folder where no new file can be made: "cannot write
// q2bb.cbr: no new file can be made in its folder".
IoError NoNewFileError(std::string_view target);

// The rewrite itself, each system's own: `content` puts what the file is to
// hold.
FileFingerprint RewriteFile(std::string_view path, std::string_view within, const ContentWriter& content);

} // namespace platform
