#pragma once

#include "platform/io_error.h"

// Windows error numbers (GetLastError) as the program's I/O errors.
namespace platform {

// Maps a Windows error to the classic code. The classic codes are Windows'
// own, so most numbers stay as they are; the ways Windows has of saying a
// name is malformed (123, 161, 206, 267) are "Invalid filename", and a
// write-protected disk (19) is "File access denied".
int CodeForSystemError(unsigned long err);

// The error for a Windows error raised by an operation.
IoError ErrorForSystemError(unsigned long err);

} // namespace platform

namespace platform::win32 {

// Raises the I/O error for GetLastError().
[[noreturn]] void ThrowLastError();

} // namespace platform::win32
