#pragma once

#include <cstdint>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// A file's content and the marks by which a later look can tell whether it
// has been touched since: for taking back a change the program made.
namespace platform {

// One version of a file as the system describes it. Symbolic links are
// followed.
struct FileStamp {
    bool exists = false;
    std::uint64_t device = 0; // device and inode; on Windows volume serial number and file index
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified = 0; // last write, in the system's finest unit (ns on POSIX, 100 ns on Windows)

    bool operator==(const FileStamp& other) const
    {
        if (exists != other.exists)
            return false;
        return !exists || (device == other.device && inode == other.inode && size == other.size &&
                           modified == other.modified);
    }
};

// What a look at a file saw: its stamp, and the hash of its whole content
// (HashOf in platform/line_block.h).
struct FileFingerprint {
    FileStamp stamp;
    std::uint64_t hash = 0;

    bool operator==(const FileFingerprint& other) const = default;
};

// The stamp of the file at `path` (found ignoring letter case); `exists` is
// false when there is no such file. Raises IoError when the system cannot
// tell (a folder on the way cannot be searched, say).
FileStamp StampOf(std::string_view path);

// The whole content of a file, byte for byte (found ignoring letter case).
// Raises IoError: "File not found" when it does not exist, "File access
// denied" for anything but an ordinary file.
std::string ReadFileBytes(std::string_view path);

// The whole content of the entry `path` of folder `within` (empty: the
// path's own folder) when it is an ordinary file, reached from the folder
// as the rewrite reaches files and following no link, not even in its last
// part; its name is found ignoring letter case. Nothing when there is no
// such entry. A link, a folder, a FIFO or a device in its place raises
// NotOrdinaryFile; other errors raise IoError.
std::optional<std::string> ReadOrdinaryFile(std::string_view path, std::string_view within);

} // namespace platform
