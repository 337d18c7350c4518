#include "stop_flag.h"

namespace rtsp {

void StopFlag::Raise() {
    {
        // under the lock, so that a waiter between its check and its wait
        // cannot miss the notification
        std::lock_guard<std::mutex> lock(mutex_);
        raised_.store(true, std::memory_order_release);
    }
    raisedCond_.notify_all();
}

bool StopFlag::WaitFor(std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(mutex_);
    return raisedCond_.wait_for(lock, wait, [this] { return Raised(); });
}

}  // namespace rtsp
