// A thread's work set to wait for the others: its priority lowered, the
// calling thread's alone.

#include "platform/thread_priority.h"

#include <gtest/gtest.h>

#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

// The calling thread's priority: higher for more of the processor.
int ThreadPriority()
{
#if defined(_WIN32)
    return GetThreadPriority(GetCurrentThread());
#elif defined(__linux__)
    return -getpriority(PRIO_PROCESS, ::gettid());
#else
    return 0;
#endif
}

TEST(ThreadPriority, LoweredForTheCallingThreadAndWhatItStarts)
{
#if !defined(_WIN32) && !defined(__linux__)
    GTEST_SKIP() << "the priority of a thread is not read here";
#endif
    const int here = ThreadPriority();
    int lowered = 0, started = 0;
    std::thread worker([&] {
        platform::LowerThreadPriority();
        lowered = ThreadPriority();
        std::thread inner([&] { started = ThreadPriority(); });
        inner.join();
    });
    worker.join();
    EXPECT_LT(lowered, here);
    EXPECT_EQ(ThreadPriority(), here) << "the other threads keep theirs";
#if defined(__linux__)
    EXPECT_EQ(started, lowered) << "a thread started since inherits it";
#else
    (void)started;
#endif
}

} // namespace
