#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include <boost/shared_ptr.hpp>

#include <ov/contracts.h>

namespace OV {
namespace pluginkit {

// Holds the vendor's playback thread while a record channel is paused.
class RcdPause {
public:
    // Returns at once unless paused; then waits for Set(false).
    void Wait();
    void Set(bool paused);

private:
    bool paused_ = false;
    std::mutex mutex_;
    std::condition_variable resumed_;
};

// A record channel's way from the vendor's playback thread to the host's
// callback: a block waits there while the channel is paused, then goes on
// stamped as it leaves. The lock is never held while delivering.
class PausedFeed {
public:
    // Replaces the callback, with a gate of its own: a vendor thread held by
    // the gate being replaced is let go.
    void SetCallback(OV::FrameCallback onFrame);
    // Before SetCallback there is no gate and nothing to hold. Never throws.
    void SetPaused(bool paused);
    // On the vendor's thread: a block of `kind` (OV::FRAME_VENDOR_HEADER or
    // OV::FRAME_VENDOR_DATA) of a stream of `streamType`. Blocks before
    // SetCallback have nobody to go to. Never throws: the vendor's thread must
    // survive whatever the host's callback throws.
    void Deliver(uint8_t* data, uint32_t size, int32_t kind, int32_t streamType);

private:
    std::mutex mutex_;  // guards onFrame_ and gate_
    OV::FrameCallback onFrame_;
    boost::shared_ptr<RcdPause> gate_;
};

}  // namespace pluginkit
}  // namespace OV
