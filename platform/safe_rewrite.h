#pragma once

#include "platform/file_snapshot.h"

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
// temporary name (locked while it is written), flushed to disk and renamed
// over it, so that after any failure the old file is still there byte for
// byte. The file keeps its permission bits, its group and (as root) its
// owner (on Windows its attributes and creation time). The path is followed
// from folder `within` (empty: the path's own folder) without leaving it; a link in its last part may lead only into the
// folder that holds the link, and is kept. Errors, checked before anything is
// written: a way out of `within` and a read-only file give "File access
// denied"; a file this program holds open for reading gives "I/O error 32";
// a folder where no new file can be made gives "cannot write <name>: no new
// file can be made in its folder". Gives the new file's fingerprint.
FileFingerprint RewriteTextFile(std::string_view path, size_t count, const LineAt& lineAt,
                                std::string_view within = {});
FileFingerprint RewriteTextFile(std::string_view path, const std::vector<std::string>& lines,
                                std::string_view within = {});
// The same, the lines followed by `tail` as it is: the bytes from a Ctrl-Z
// on, which no line shows and which are kept.
FileFingerprint RewriteTextFile(std::string_view path, size_t count, const LineAt& lineAt, std::string_view tail,
                                std::string_view within);
// The same for a file whose content is given as bytes, written as they are:
// no line end is added or converted.
FileFingerprint RewriteFileBytes(std::string_view path, std::string_view bytes, std::string_view within = {});

// Erases the temporary files that killed rewrites left in `folder` and its
// `missed` subfolder: only ordinary files named as the rewrite names them
// that carry the mark it puts on them as they are made (an extended
// attribute on POSIX, the hidden and system attributes on Windows),
// owned by this user (POSIX), that no living writer holds. Never fails.
void RemoveLeftoverTemporaryFiles(std::string_view folder);

// The temporary files' names, the same on every system: this prefix, 16
// lower-case hexadecimal digits and kTemporarySuffix. Hidden, and never a
// log's name.
inline constexpr std::string_view kTemporaryPrefix = ".quellnor-rewrite-";
inline constexpr std::string_view kTemporarySuffix = ".tmp";
bool IsTemporaryName(std::string_view name);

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
