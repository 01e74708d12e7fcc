#pragma once

#include <string_view>

namespace platform {

// Appends one record to a file that several programs append to at once,
// creating the file when it does not exist. The file is locked (an advisory
// write lock, which a network share's server also keeps) from the look at
// its end to the flush, so records never interleave: when the file is empty
// `header` goes first; when its last byte is no line feed (a record cut
// short by a power loss) a CR LF does. The bytes go in one write and are
// flushed to disk (and a new file's name with them) before it returns; when
// the write or the flush fails, what was written is taken off again.
// The file is reached from folder `within` (empty: the path's own folder)
// as the rewrite reaches files, following no link. A lock that another
// program holds for longer than kLockPatience gives InUseError
// (platform/file_lock.h), and nothing is written. Errors raise the I/O
// error; a read-only file, a link or anything but an ordinary file gives
// "File access denied".
void AppendRecord(std::string_view path, std::string_view header, std::string_view record,
                  std::string_view within = {});

} // namespace platform
