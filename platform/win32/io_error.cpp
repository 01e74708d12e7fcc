/*
 * Turns Windows error numbers into IoError: both raising paths go through CodeForSystemError, so a
 * number gets the same code everywhere.
 */
#include "platform/io_error.h"

#include "platform/file_system.h"
#include "platform/win32/errors.h"

#include <windows.h>

namespace platform {

int CodeForSystemError(unsigned long err)
{
    switch (err) {
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY: return kInvalidFilename;
    case ERROR_WRITE_PROTECT: return kAccessDenied;
    default: return int(err);
    }
}

IoError ErrorForSystemError(unsigned long err)
{
    return IoError(CodeForSystemError(err));
}

namespace win32 {

void ThrowLastError()
{
    // Call it straight after the failing call, before another one replaces the last error.
    throw ErrorForSystemError(::GetLastError());
}

} // namespace win32

} // namespace platform
