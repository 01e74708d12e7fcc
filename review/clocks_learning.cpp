#include "review/clocks_learning.h"

#include "platform/thread_priority.h"

#include <utility>

namespace review {

ClocksLearning::~ClocksLearning()
{
    Wait();
}

void ClocksLearning::Begin(const std::string& folder, std::function<void()> learnt, unsigned threads,
                           std::function<void()> first)
{
    Wait();
    folder_ = folder;
    clocks_ = FolderClocks{};
    fault_ = nullptr;
    ready_.store(false, std::memory_order_relaxed);
    // The thread owns nothing but what this object keeps for it; nothing
    // else is touched until it has ended (HandTo and Wait join it first).
    thread_ = std::thread([this, learnt = std::move(learnt), threads, first = std::move(first)] {
        // The window's presses go first; the threads the learning starts
        // take this one's priority where they inherit it.
        platform::LowerThreadPriority();
        try {
            if (first)
                first();
            clocks_.Learn(folder_, FolderClocks::kPieceSize, threads);
        } catch (...) {
            fault_ = std::current_exception();
        }
        ready_.store(true, std::memory_order_release);
        if (learnt)
            learnt();
    });
}

void ClocksLearning::HandTo(FolderClocks& clocks)
{
    if (!Pending())
        return;
    thread_.join();
    if (const std::exception_ptr fault = std::exchange(fault_, nullptr)) {
        clocks = FolderClocks{};
        std::rethrow_exception(fault);
    }
    clocks = std::move(clocks_);
    clocks_ = FolderClocks{};
}

void ClocksLearning::Wait()
{
    if (thread_.joinable())
        thread_.join();
    clocks_ = FolderClocks{};
    fault_ = nullptr;
}

} // namespace review
