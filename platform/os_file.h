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
Handle OpenOrdinaryFileWithin(std::string_view path, std::string_view within, std::string& resolved, FileFacts& facts);

// Reads up to `size` bytes; 0 at the end of the file. Raises IoError.
std::size_t ReadSome(Handle handle, char* data, std::size_t size, const std::string& path);
// Sets the position the next ReadSome reads from to byte `offset`. Raises
// IoError.
void SeekTo(Handle handle, std::uint64_t offset, const std::string& path);

// Closes the file. Raises IoError when the system reports a failure.
void CloseFile(Handle handle, const std::string& path);
// Closes the file, reporting nothing: for a file given up after a failure.
void Discard(Handle handle) noexcept;

// --- Reading a file whole or from an offset (platform/file_tail.h) ---

// Opens the file whose tail ReadFileTail reads, for reading while others go
// on appending, and sets `size` to its size at the opening; the caller
// closes it. A missing file gives "File not found". Raises IoError.
Handle OpenForTail(std::string_view path, std::string& resolved, std::uint64_t& size);
// Opens the file ReadWholeFile reads (found ignoring letter case) and sets
// `size` to its size at the opening, -1 when the system does not tell it;
// the caller closes it. Anything but an ordinary file gives "File access
// denied". With `facts`, sets them as the system tells them of the file
// opened. Raises IoError.
Handle OpenForWholeRead(std::string_view path, std::string& resolved, std::int64_t& size, FileFacts* facts = nullptr);
// Reads up to `size` bytes from byte `offset` on, leaving the file's
// position as it was; 0 at the end of the file. Raises IoError.
std::size_t ReadSomeAt(Handle handle, char* data, std::size_t size, std::uint64_t offset, const std::string& path);

// --- Memory for a file's bytes (LineBlock in platform/line_block.h) ---

// A buffer of `size` bytes for a file read whole, which is written from
// its start to its end and then read through. Where the system has them,
// the buffer's whole 2 MiB spans are backed by large pages as they are
// first touched (its other pages as usual): the read's copy and every
// later pass over the bytes then miss the address cache once a span in
// place of once every 4 KiB, which costs most in a virtual machine. Given
// back with GiveBackFileMemory and the same size. Raises std::bad_alloc.
char* TakeFileMemory(std::size_t size);
void GiveBackFileMemory(char* data, std::size_t size) noexcept;

// --- Appending (AppendRecord in platform/record_append.h) ---

// Opens the ordinary file `path` of folder `within` for reading and
// appending, creating it when there is none, following no link and never
// waiting on a FIFO. A read-only file, a link or anything but an ordinary
// file gives "File access denied". Raises IoError.
Handle OpenForAppend(std::string_view path, std::string_view within, std::string& resolved);
// Takes the lock every appender takes, without waiting: false while another
// holds it. Raises IoError for a lock that cannot be taken at all.
bool TryLockForAppend(Handle handle, const std::string& path);
void UnlockForAppend(Handle handle) noexcept;
std::int64_t SizeOf(Handle handle, const std::string& path);
// The byte at `offset`. Raises IoError.
char ByteAt(Handle handle, std::int64_t offset, const std::string& path);
// Writes all of `bytes` at the end of the file, `size` bytes long. Raises
// IoError; a full disk that takes nothing gives its own error.
void WriteAtEnd(Handle handle, std::int64_t size, std::string_view bytes, const std::string& path);
// Makes what was written durable. Raises IoError.
void FlushFile(Handle handle, const std::string& path);
// Cuts the file back to `size` bytes, reporting nothing.
void CutTo(Handle handle, std::int64_t size) noexcept;
// Makes the names in the file's folder durable, where the system needs it.
void FlushFolderOf(const std::string& path) noexcept;

} // namespace platform::os
