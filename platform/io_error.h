#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// The run-time library's I/O error: a classic error code and its text.
// Codes follow the old DOS numbering that users of such tools know:
// 2 "File not found", 3 "Invalid filename", 4 "Too many open files",
// 5 "File access denied", and "I/O error %d" for every other number.
class IoError : public std::runtime_error {
public:
    explicit IoError(int code);
    int code() const noexcept { return code_; }

    static std::string TextFor(int code);

    // A system error with no classic code of its own: always "I/O error %d"
    // with the system's number, also where that number is one of the
    // classic codes (EIO is 5, yet no "File access denied").
    static IoError FromSystem(int err);

    // An error whose text names the file and says why, where the classic
    // text alone would not tell the operator what happened.
    static IoError WithText(int code, std::string text);

private:
    IoError(int code, const std::string& text);
    int code_;
};

// Codes the program raises itself, apart from the errno mapping.
inline constexpr int kFileNotFound = 2;
inline constexpr int kInvalidFilename = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kNotEnoughMemory = 8;
inline constexpr int kSharingViolation = 32;
inline constexpr int kLockViolation = 33; // another program holds the file's lock
inline constexpr int kFileNotOpen = 103;
inline constexpr int kNotOpenForInput = 104;

// An entry that is not an ordinary file where only one is taken (a link, a
// folder, a FIFO, a device): "File access denied".
class NotOrdinaryFile : public IoError {
public:
    NotOrdinaryFile() : IoError(kAccessDenied) {}
};

// Reading a list entry that does not exist: "List index out of bounds (%d)".
class ListIndexError : public std::out_of_range {
public:
    explicit ListIndexError(int index);
    int index() const noexcept { return index_; }

private:
    int index_;
};

// "Not enough memory to read <name>", for a file too big to be held.
IoError NotEnoughMemoryToRead(std::string_view path);

} // namespace platform
