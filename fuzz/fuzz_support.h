#pragma once

#include "support/folder_tree.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

// What the fuzz targets share: a scratch folder of their own, file helpers,
// and an independent reading of the classic text-file rules to check the
// reader against.
namespace fuzz_support {

// A folder for this process, on a memory file system where there is one;
// removed when the process ends normally.
const std::string& ScratchFolder();

// Empties `folder` (made when missing).
void ResetFolder(const std::string& folder);
// Writes the bytes to a file; false when the file cannot be made.
bool WriteFile(const std::string& path, std::string_view bytes);
// Reads the whole content; false when the file cannot be read.
bool ReadFile(const std::string& path, std::string& bytes);

// Splits bytes into lines: a line ends at CR (an LF right after it is part
// of the line end), a Ctrl-Z ends the text, and the loop is "read a line,
// add it, stop at the end".
std::vector<std::string> SplitLines(std::string_view bytes);

// Every entry below `folder`, by its path relative to it (see
// testing_support::SnapshotTree).
using Tree = testing_support::Tree;
inline Tree Snapshot(const std::string& folder) { return testing_support::SnapshotTree(folder); }

// Aborts with the message when the condition does not hold, so that the
// fuzzer keeps the input.
void Require(bool condition, const char* what);

} // namespace fuzz_support
