#pragma once

#include <map>
#include <string>
#include <vector>

// A record of a whole folder tree, to tell which files an operation wrote,
// made or erased. Plain C++: the fuzz targets use it without GoogleTest.
namespace testing_support {

// Every entry below `root` by its relative path: "d" for a folder, "l" and
// the target for a symbolic link, "f" and the bytes for a file, "s" for
// anything else (FIFOs and devices are never opened), "?" for a file that
// cannot be read.
using Tree = std::map<std::string, std::string>;
Tree SnapshotTree(const std::string& root);

// The relative paths whose entry was made, erased or changed, sorted.
std::vector<std::string> Differences(const Tree& before, const Tree& after);

} // namespace testing_support
