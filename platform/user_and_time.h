#pragma once

#include <string>

namespace platform {

// The operator's login name (the effective user's), as the system gives it
// (UTF-8); "uid N" when the user has no name.
std::string LoginName();
// The machine's host name.
std::string HostName();
// This process's number, as the system gives it.
unsigned long ProcessId();
// The time now, UTC, ISO 8601 to the second: 2024-08-03T15:08:00Z.
std::string UtcTimeNow();

} // namespace platform
