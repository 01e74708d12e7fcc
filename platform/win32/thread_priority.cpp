/*
 * Drops the calling thread to below-normal priority; a refusal is ignored.
 */
#include "platform/thread_priority.h"

#include <windows.h>

namespace platform {

void LowerThreadPriority()
{
    (void)SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}

} // namespace platform
