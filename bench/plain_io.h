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

// The bytes of `lines`, each followed by CR LF.
std::string JoinCrLf(const std::vector<std::string>& lines);

} // namespace bench
