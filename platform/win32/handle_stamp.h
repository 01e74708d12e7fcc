#pragma once

#include "platform/file_snapshot.h"

namespace platform::win32 {

// The stamp of an open file (a HANDLE).
FileStamp StampOfHandle(void* file);

} // namespace platform::win32
