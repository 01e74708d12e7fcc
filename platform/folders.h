#pragma once

#include <string>
#include <string_view>
#include <vector>

// Folders as the folder window walks them.
namespace platform {

enum class EntryKind { File, Folder };

// The entries of one kind in `folder`, without hidden ones (names beginning
// with "."), bare names as the system gives them, ordered ignoring ASCII
// letter case. A link counts as what it points to. Returns the system's
// error number when the folder cannot be read, 0 otherwise.
int ReadFolder(const std::string& folder, EntryKind kind, std::vector<std::string>& names);

// The subfolders of a folder without hidden ones, ordered ignoring letter
// case. Raises "I/O error %d" with the system's error number when the
// folder cannot be read.
std::vector<std::string> ListSubfolders(const std::string& folder);

// The process's current folder; "/" when the system cannot say.
std::string CurrentFolder();

} // namespace platform
