/*
 * Passes raw frames to a replaceable callback and holds each delivering thread while playback is
 * paused. RcdPause is a gate built on a condition variable. PausedFeed keeps the current callback
 * and gate under mutex_; each call copies them out under the lock and then waits or calls outside
 * it, so a blocked Deliver never holds mutex_. Until SetCallback has run there is no gate, so
 * frames are dropped and SetPaused does nothing.
 */
#include <ov/pluginkit/paused_feed.h>

#include <boost/make_shared.hpp>

#include <ov/pluginkit/frame_clock.h>

namespace OV {
namespace pluginkit {

void RcdPause::Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    resumed_.wait(lock, [this] { return !paused_; });
}

void RcdPause::Set(bool paused) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        paused_ = paused;
    }
    if (!paused) {
        resumed_.notify_all();
    }
}

void PausedFeed::SetCallback(OV::FrameCallback onFrame) {
    const boost::shared_ptr<RcdPause> gate = boost::make_shared<RcdPause>();
    boost::shared_ptr<RcdPause> old;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        old = gate_;
        gate_ = gate;
        onFrame_.swap(onFrame);
    }
    // Opening the replaced gate lets a Deliver blocked on it go on with the callback it copied
    // before the swap.
    if (old) {
        old->Set(false);
    }
}

void PausedFeed::SetPaused(bool paused) {
    try {
        boost::shared_ptr<RcdPause> gate;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            gate = gate_;
        }
        if (gate) {
            gate->Set(paused);
        }
    } catch (...) {
    }
}

void PausedFeed::Deliver(uint8_t* data, uint32_t size, int32_t kind, int32_t streamType) {
    try {
        OV::FrameCallback onFrame;
        boost::shared_ptr<RcdPause> gate;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            onFrame = onFrame_;
            gate = gate_;
        }
        if (!gate) {
            return;
        }
        gate->Wait();
        OV::StreamFrame frame = {data, int32_t(size), kind, TimeOfDayMs(), 0, 0, 1, streamType};
        if (!onFrame.empty()) {
            onFrame(&frame);
        }
    } catch (...) {
    }
}

}  // namespace pluginkit
}  // namespace OV
