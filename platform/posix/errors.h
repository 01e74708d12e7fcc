#pragma once

#include "platform/io_error.h"

#include <string_view>

// POSIX error numbers as the program's I/O errors.
namespace platform {

// Maps a POSIX errno, raised by an operation on `path`, to the classic code.
// ENOENT is "Invalid filename" when a folder on the path is missing.
int CodeForErrno(int err, std::string_view path);

// The error for a POSIX errno raised by an operation on `path`.
IoError ErrorForErrno(int err, std::string_view path);
[[noreturn]] void ThrowErrno(int err, std::string_view path);

} // namespace platform
