#pragma once

// One live device channel (a channel's main or sub stream) shared by every
// viewer of it: opened through the core for the first viewer, kept a while
// after the last one leaves, and opened again when it falls silent while
// viewers wait. Frames arrive on the device's thread and go to every viewer
// from there; a viewer that joins late gets the pictures since the last key
// frame at once, and the device is asked for a new key frame.
//
// The hub's own thread does everything that may block on the device
// (opening, dropping, key-frame requests), never holding the lock a frame
// callback takes: dropping a channel waits for its callbacks to end.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <ov/contracts.h>
#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>

#include "codec.h"
#include "es_frame.h"
#include "gateway_config.h"

namespace ovrtsp {

class LiveViewer;

struct HubTimings {
    int lingerMs = 5000;
    int stallMs = 3000;
    int retryMs = 1000;  // between attempts to open a channel that failed or was lost
};

class LiveHub : public boost::enable_shared_from_this<LiveHub> {
public:
    // label: how the log names the stream ("cam1", "cam1/sub")
    LiveHub(std::string label, ChannelSpec spec, bool sub, HubTimings timings);
    ~LiveHub();
    LiveHub(const LiveHub&) = delete;
    LiveHub& operator=(const LiveHub&) = delete;

    // Counts a viewer in (the channel opens for the first) and waits up to
    // timeoutMs for the channel's first picture. True with its codec, else
    // false, the viewer counted out again and *why (the device layer's text
    // when it refused).
    bool acquire(int timeoutMs, const Codec** codec, std::string* why);
    // A viewer counted in by acquire() leaves.
    void release();

    // On the viewer's streaming thread once it can take frames: from now on
    // it gets every frame, starting with the pictures since the last key
    // frame. Until leave().
    void join(const boost::shared_ptr<LiveViewer>& viewer);
    void leave(const LiveViewer* viewer);

    // Drops the channel and ends the hub's thread; viewers get nothing more.
    void shutdown();

    const std::string& label() const { return label_; }
    uint64_t opens() const;

    // Pictures since the last key frame kept for late viewers; a longer
    // group is not kept and late viewers wait for the next key frame.
    static constexpr std::size_t kMaxGopFrames = 512;
    static constexpr std::size_t kMaxGopBytes = 16u << 20;

private:
    typedef std::chrono::steady_clock Clock;

    void run();
    void openChannel(std::unique_lock<std::mutex>& lock);
    void closeChannel(std::unique_lock<std::mutex>& lock);
    void onFrame(uint64_t generation, const OV::StreamFrame* frame);

    const std::string label_;
    const ChannelSpec spec_;
    const bool sub_;
    const HubTimings timings_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;     // the hub's thread
    std::condition_variable changed_;  // viewers waiting in acquire()
    boost::shared_ptr<OV::LiveChan> chan_;
    uint64_t generation_ = 0;  // frames of an older channel are ignored
    int users_ = 0;
    bool stopping_ = false;
    bool keyWanted_ = false;
    bool lost_ = false;  // silent or refused since it last ran: logged once
    Clock::time_point lastFrame_;
    Clock::time_point nextOpen_;
    Clock::time_point closeAt_;
    const Codec* codec_ = nullptr;  // of the running channel, once it sent a picture
    uint64_t attempts_ = 0;         // opens tried so far, failed or not
    uint64_t opens_ = 0;
    std::string lastError_;
    std::vector<EsFrame> gop_;
    std::size_t gopBytes_ = 0;
    bool gopWhole_ = false;  // gop_ starts with a key frame
    std::vector<boost::shared_ptr<LiveViewer>> viewers_;
    std::thread thread_;
};

}  // namespace ovrtsp
