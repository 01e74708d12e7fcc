#pragma once

#include <cstdint>
#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>
#include <sys/types.h>

// A file's content and the marks by which a later look can tell whether it
// has been touched since: for taking back a change the program made.
namespace platform {

// One version of a file as the system describes it. Symbolic links are
// followed.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::int64_t size = 0;
    timespec modified{};

    bool operator==(const FileStamp& other) const;
};

// A hash of a text file's content as it is read: the bytes up to its first
// Ctrl-Z, fed in pieces of any size (the same bytes give the same value
// however they are cut).
class ContentHash {
public:
    void Add(const char* data, size_t size);
    void Add(std::string_view bytes) { Add(bytes.data(), bytes.size()); }
    std::uint64_t Value() const;
    bool Ended() const { return ended_; } // a Ctrl-Z was met: nothing more counts

private:
    void Block(const unsigned char* block);

    std::uint64_t lanes_[4] = {0x9E3779B97F4A7C15u, 0xC2B2AE3D27D4EB4Fu, 0x165667B19E3779F9u, 0x27D4EB2F165667C5u};
    unsigned char pending_[32]{};
    size_t pendingSize_ = 0;
    std::uint64_t total_ = 0;
    bool ended_ = false; // a Ctrl-Z was met
};

// What a look at a file saw: its stamp, and the hash of its content.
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
// Raises IoError: "File not found" when it does not exist.
std::string ReadFileBytes(std::string_view path);

} // namespace platform
