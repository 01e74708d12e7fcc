#pragma once

namespace platform {

// Lets the calling thread's work wait while the process's other threads
// (the window's) have theirs: for work done beside the operator's. Threads
// the calling one starts afterwards take the lower priority too on Linux,
// where a thread inherits it; elsewhere each sets its own. Best effort: a
// system that refuses leaves the priority as it was.
void LowerThreadPriority();

} // namespace platform
