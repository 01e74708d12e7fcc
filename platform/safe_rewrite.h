#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Gives line `i` of `count` lines to be written.
using LineAt = std::function<std::string_view(size_t i)>;

// Creates a text file, or replaces an existing one, with `count` lines, each
// followed by CR LF. The file is written beside the old one under a hidden
// temporary name, flushed to disk and renamed over it, so that after any
// failure the old file is still there byte for byte. The file keeps its
// permission bits and owner (on Windows its attributes and creation time);
// a symbolic link is followed and kept.
// Errors, checked before anything is written: a read-only file gives
// "File access denied"; a file this program holds open for reading gives
// "I/O error 32". Where the folder allows no new file, the file is written
// in place instead.
void RewriteTextFile(std::string_view path, size_t count, const LineAt& lineAt);
void RewriteTextFile(std::string_view path, const std::vector<std::string>& lines);
// The same for a file whose content is given as bytes, written as they are:
// no line end is added or converted.
void RewriteFileBytes(std::string_view path, std::string_view bytes);

// Prefix of the temporary files; hidden, and never a log's name.
inline constexpr std::string_view kTemporaryPrefix = ".quellnor-";

// Test seam: makes the next rewrites fail at a chosen step.
namespace fault {
enum class Step { None, Write, Flush, Rename };
struct RewriteFault {
    Step step = Step::None;
    size_t afterBytes = 0; // with Step::Write: fail once this many bytes are written
    int error = 0;         // the system error the failing call reports (errno; GetLastError on Windows)
};
void InjectRewriteFault(const RewriteFault& fault);
void ClearRewriteFault();
} // namespace fault

} // namespace platform
