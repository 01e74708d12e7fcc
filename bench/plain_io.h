#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The limits the benchmarks are measured against: what the disk and memory
// allow when nothing but the bare work is done, with plain POSIX calls.
namespace bench {

// Reads each file with read() into `buffer` and counts its line ends (CR
// bytes). The loop a scan can at best be: open, read, find the ends, close.
size_t CountLineEnds(const std::vector<std::string>& paths, std::vector<char>& buffer);

// Reads a file whole into one buffer and splits it at its line ends (CR, or
// CR LF) into one string per line: the least a log list can be filled with.
std::vector<std::string> ReadAndSplit(const std::string& path);

// Writes `bytes` to a new file beside `path`, flushes it to disk, renames it
// over `path` and flushes the folder: the flush policy every rewrite keeps.
void WriteSynced(const std::string& path, std::string_view bytes);

// Appends `bytes` to the file, creating it, and flushes them to disk.
void AppendSynced(const std::string& path, std::string_view bytes);

// Writes the file's bytes anew as a new file (written, renamed over it, not
// flushed): a log the program has never shown, as each press of a review
// shows another log, its bytes in the page cache as just written.
void RenewFile(const std::string& path);

// Waits until the file system holding `path` has written what was renewed
// (syncfs): a review's logs were written long before it reads them, so
// their pages are clean, and no writeback of the renewed bytes runs while a
// figure or its limit is taken.
void SettleWrites(const std::string& path);

// Every file of `paths` renewed (RenewFile), then what was written settled
// on the file system of `folder`.
void RenewFiles(const std::vector<std::string>& paths, const std::string& folder);

// Has the C library give every block of 128 KiB or more fresh pages from the
// kernel and hand every freed one back at once, as it does for the first
// big block of a process: from then on each log shown is met as on its
// first show, never in memory the library kept from the log before.
void ColdAllocator();

// The bytes of `lines`, each followed by CR LF.
std::string JoinCrLf(const std::vector<std::string>& lines);

} // namespace bench
