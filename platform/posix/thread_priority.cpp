#include "platform/thread_priority.h"

#include <sys/resource.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <pthread.h>
#endif

namespace platform {

void LowerThreadPriority()
{
#if defined(__linux__)
    // The nice value is a thread's own on Linux: this thread's, by its id.
    constexpr int kLower = 10;
    const int now = getpriority(PRIO_PROCESS, ::gettid());
    (void)setpriority(PRIO_PROCESS, ::gettid(), now + kLower);
#elif defined(__APPLE__)
    (void)pthread_set_qos_class_self_np(QOS_CLASS_UTILITY, 0);
#endif
}

} // namespace platform
