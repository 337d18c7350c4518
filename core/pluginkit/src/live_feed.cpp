#include <ov/pluginkit/live_feed.h>

#include <boost/make_shared.hpp>

namespace OV {
namespace pluginkit {

void LiveFeed::SetCallback(OV::FrameCallback onFrame, OV::FrameCallback second) {
    boost::shared_ptr<Callbacks> callbacks = boost::make_shared<Callbacks>();
    callbacks->onFrame.swap(onFrame);
    callbacks->second.swap(second);
    boost::shared_ptr<const Callbacks> old;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        old = callbacks_;
        callbacks_ = callbacks;
        restart_ = true;
    }
    // the old callbacks go when the last frame that took them has been handed over
}

bool LiveFeed::TakeRestart() {
    std::lock_guard<std::mutex> lock(mutex_);
    const bool restart = restart_;
    restart_ = false;
    return restart;
}

void LiveFeed::Deliver(OV::StreamFrame* frame) {
    try {
        boost::shared_ptr<const Callbacks> callbacks;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (closed_) {
                return;
            }
            callbacks = callbacks_;
        }
        // blocks before SetCallback have nobody to go to
        if (callbacks && !callbacks->onFrame.empty()) {
            callbacks->onFrame(frame);
        }
    } catch (...) {
        // the host's callback must not throw; if it does, only its frame is lost
    }
}

LiveFeed::Visit::Visit(LiveFeed& feed) : feed_(feed), open_(false) {
    try {
        std::lock_guard<std::mutex> lock(feed_.mutex_);
        if (feed_.closed_) {
            return;
        }
        const std::thread::id self = std::this_thread::get_id();
        for (auto& visit : feed_.visits_) {
            if (visit.first == self) {
                ++visit.second;
                open_ = true;
                return;
            }
        }
        feed_.visits_.emplace_back(self, 1);
        open_ = true;
    } catch (...) {
        // no room to note the visit: the thread stays out of the channel
    }
}

LiveFeed::Visit::~Visit() {
    if (!open_) {
        return;
    }
    boost::function<void()> destroy;
    {
        std::lock_guard<std::mutex> lock(feed_.mutex_);
        const std::thread::id self = std::this_thread::get_id();
        for (auto it = feed_.visits_.begin(); it != feed_.visits_.end(); ++it) {
            if (it->first == self) {
                if (--it->second == 0) {
                    feed_.visits_.erase(it);
                }
                break;
            }
        }
        if (feed_.deferredDestroy_ && feed_.deferredOn_ == self && feed_.VisitsOfThisThread() == 0) {
            destroy.swap(feed_.deferredDestroy_);
        }
        feed_.left_.notify_all();
    }
    // The feed may be gone from here on: a Close waiting on another thread
    // returns, or this thread deletes the channel itself.
    if (destroy) {
        destroy();
    }
}

int LiveFeed::VisitsOfThisThread() const {
    const std::thread::id self = std::this_thread::get_id();
    for (const auto& visit : visits_) {
        if (visit.first == self) {
            return visit.second;
        }
    }
    return 0;
}

void LiveFeed::Release(boost::function<void()> destroy) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        if (VisitsOfThisThread() > 0) {
            // released from inside the channel's own callback: the thread
            // still has to come back out through the channel
            deferredDestroy_.swap(destroy);
            deferredOn_ = std::this_thread::get_id();
            return;
        }
    }
    destroy();
}

void LiveFeed::Close() {
    try {
        std::unique_lock<std::mutex> lock(mutex_);
        closed_ = true;
        const std::thread::id self = std::this_thread::get_id();
        left_.wait(lock, [this, self] {
            for (const auto& visit : visits_) {
                if (visit.first != self) {
                    return false;
                }
            }
            return true;
        });
    } catch (...) {
    }
}

}  // namespace pluginkit
}  // namespace OV
