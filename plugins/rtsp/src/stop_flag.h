#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace rtsp {

// Raised once, when a channel is released. FFmpeg's interrupt callback reads
// it between two polls of a socket, so reading it takes no lock; a pause
// between two tries to reach the camera ends as soon as it is raised.
class StopFlag {
public:
    void Raise();
    bool Raised() const { return raised_.load(std::memory_order_acquire); }
    // True when raised before `wait` has passed.
    bool WaitFor(std::chrono::milliseconds wait);

private:
    std::atomic<bool> raised_{false};
    std::mutex mutex_;
    std::condition_variable raisedCond_;
};

}  // namespace rtsp
