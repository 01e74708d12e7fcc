#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The few calls on an open file that the platform's portable parts make,
// implemented once for each system (posix/, win32/). Not for use outside
// platform/.
namespace platform::os {

// A file as the system knows it whatever name it is reached by: device
// and inode on POSIX, volume serial number and file index on Windows.
struct FileId {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    auto operator<=>(const FileId&) const = default;
};

// What the system tells of a file as it is opened; `modified` in the
// units of FileStamp.
struct FileFacts {
    FileId id;
    std::int64_t size = 0;
    std::int64_t modified = 0;
};

// An open file: a descriptor on POSIX, a HANDLE on Windows.
using Handle = std::intptr_t;
inline constexpr Handle kNoHandle = -1;

// Opens an ordinary file for reading, `path` found ignoring letter case
// (`resolved` is set to the path as found); the caller closes it. Anything
// else (a folder, a device, a FIFO) gives "File access denied". On Windows
// the file stays shared for reading only, so that nobody writes it while
// it is read. Raises IoError.
Handle OpenRegularFile(std::string_view path, std::string& resolved, FileFacts& facts);

// Opens the entry `path` of folder `within` (empty: the path's own folder)
// for reading when it is an ordinary file reached from the folder without
// following any link (ReadOrdinaryFile in platform/file_snapshot.h);
// kNoHandle when there is no such entry. Raises NotOrdinaryFile or IoError.
Handle OpenOrdinaryFileWithin(std::string_view path, std::string_view within, std::string& resolved,
                              FileFacts& facts);

// Reads up to `size` bytes; 0 at the end of the file. Raises IoError.
std::size_t ReadSome(Handle handle, char* data, std::size_t size, const std::string& path);

// Closes the file. Raises IoError when the system reports a failure.
void CloseFile(Handle handle, const std::string& path);

} // namespace platform::os
