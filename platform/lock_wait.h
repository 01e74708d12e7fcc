#pragma once

#include <functional>

// The bounded wait for a lock that each system's locks share. Not for use
// outside platform/.
namespace platform {

// Calls `tryOnce` until it gives true, for at most kLockPatience
// (platform/file_lock.h), with the lock-wait hook called between the tries;
// false when the time ran out. What `tryOnce` raises goes through.
bool WaitForLock(const std::function<bool()>& tryOnce);

} // namespace platform
