#pragma once

#include <gtest/gtest.h>

// Skips the rest of a test on Windows, naming what that system lacks; the
// test runs in full everywhere else.
#if defined(_WIN32)
#define SKIP_ON_WINDOWS(reason) GTEST_SKIP() << (reason)
#else
#define SKIP_ON_WINDOWS(reason) static_cast<void>(0)
#endif

// A name that differs from an existing one only in letter case: POSIX
// folders hold both, Windows folders only one.
inline constexpr const char* kNoCaseTwins = "a Windows folder holds no two names that differ only in letter case";

// Symbolic links: Windows has them, but making one needs a privilege (or
// developer mode) that a test cannot count on.
inline constexpr const char* kNoSymlinks = "symbolic links need a privilege on Windows that a test cannot count on";

// System error numbers for the rewrite's test seam, as the failing call
// would report them: errno here, GetLastError on Windows.
namespace system_errors {
#if defined(_WIN32)
inline constexpr int kDiskFull = 112;     // ERROR_DISK_FULL
inline constexpr int kQuota = 1295;       // ERROR_DISK_QUOTA_EXCEEDED
inline constexpr int kAccessDenied = 5;   // ERROR_ACCESS_DENIED
inline constexpr int kOtherDevice = 17;   // ERROR_NOT_SAME_DEVICE
inline constexpr int kBusy = 170;         // ERROR_BUSY
#else
inline constexpr int kDiskFull = 28;      // ENOSPC
inline constexpr int kQuota = 122;        // EDQUOT
inline constexpr int kAccessDenied = 13;  // EACCES
inline constexpr int kOtherDevice = 18;   // EXDEV
inline constexpr int kBusy = 16;          // EBUSY
#endif
} // namespace system_errors
