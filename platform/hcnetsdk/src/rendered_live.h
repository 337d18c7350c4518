#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <mpegps/ps_muxer.h>
#include <ov/vendorsim/live_camera.h>

#include "sim_device.h"

namespace hiksim {

// A live play of a live-rendered channel: the camera's access units packed
// into the recorder's program stream as they are encoded, and sent as a file
// stream is: the 40-byte header once (data type 1), then the packs (type 2),
// one picture a block, on the camera's thread.
class RenderedLive {
public:
    typedef std::function<void(uint32_t dataType, uint8_t* data, uint32_t size)> Receiver;

    // Renders the first picture at once, so the header is known before the
    // play starts; null when the encoder cannot be made.
    static std::unique_ptr<RenderedLive> open(const RenderedCamera& camera, vendorsim::LiveCamera::SceneSource scene);
    ~RenderedLive();  // stops
    RenderedLive(const RenderedLive&) = delete;
    RenderedLive& operator=(const RenderedLive&) = delete;

    const std::vector<uint8_t>& header() const;
    // Once only: the header, the first picture, then a picture every frame time.
    void start(Receiver receiver);
    // As StreamPump::stop.
    void stop();
    // Receiver calls so far.
    int64_t delivered() const;

private:
    // The packing side, shared with the camera's thread: a play stopped from
    // inside its own receiver goes while that thread is still delivering.
    struct Packer;
    RenderedLive() = default;

    std::shared_ptr<Packer> packer_;
    std::unique_ptr<vendorsim::LiveCamera> camera_;
};

}  // namespace hiksim
