#pragma once

// The folder's clocks learnt on a thread of their own, so that a review of
// a big folder shows its first record while they are learnt.

#include "review/clock_offset.h"

#include <atomic>
#include <exception>
#include <functional>
#include <string>
#include <thread>

namespace review {

class ClocksLearning {
public:
    ClocksLearning() = default;
    // Waits for a learning under way.
    ~ClocksLearning();
    ClocksLearning(const ClocksLearning&) = delete;
    ClocksLearning& operator=(const ClocksLearning&) = delete;

    // Learns the clocks of `folder` on a thread of its own (once a learning
    // begun before has ended), `threads` as FolderClocks::Learn takes them.
    // `learnt` is called on that thread when the clocks are learnt or the
    // learning failed: the clocks are then ready for HandTo. `first` is
    // called on that thread before it learns anything (a test holds it
    // there).
    void Begin(const std::string& folder, std::function<void()> learnt = {}, unsigned threads = 0,
               std::function<void()> first = {});
    // Begun and not handed on yet.
    bool Pending() const { return thread_.joinable(); }
    // Pending and at its end: HandTo waits no more.
    bool Ready() const { return Pending() && ready_.load(std::memory_order_acquire); }
    const std::string& Folder() const { return folder_; }
    // Waits for the learning and gives its clocks to `clocks` (which awaits
    // them, FolderClocks::Await); when it failed, `clocks` is left knowing
    // nothing (so the next Learn tries again) and the learning's error is
    // raised. Nothing happens when no learning is pending.
    void HandTo(FolderClocks& clocks);
    // Waits for a learning under way and drops what it learnt.
    void Wait();

private:
    std::string folder_;
    std::thread thread_;
    std::atomic<bool> ready_{false};
    FolderClocks clocks_;
    std::exception_ptr fault_;
};

} // namespace review
