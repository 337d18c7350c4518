#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>

#include <ov/contracts.h>
#include <ov/pluginkit/live_feed.h>

#include "rtsp_session.h"
#include "rtsp_target.h"
#include "stop_flag.h"

namespace rtsp {

// How long a live channel waits for its camera.
struct LiveWaits {
    // for the camera to play the stream after Start asked for it
    std::chrono::milliseconds open{10000};
    // for the next frame; longer silence counts as a lost stream
    std::chrono::milliseconds read{5000};
    // between two tries to reach a camera that went away
    std::chrono::milliseconds retryFirst{250};
    std::chrono::milliseconds retryMost{1000};
};

// A live stream of one camera: its video's access units as kind 1 frames,
// timed by the camera's RTP clock (RtpFrameClock).
//
// Start opens the stream on the caller's thread, so that a camera that cannot
// be reached, refuses the login or has no such stream fails it with the
// reason; then one worker thread reads it. A stream that breaks off is opened
// again, after a pause that grows from `retryFirst` to `retryMost` while the
// camera stays away, for as long as the channel lives: the host keeps its
// channel across a camera's restart. Frames reach the host through a
// LiveFeed; the handle comes from LiveFeed::Handle, and its release stops the
// worker, whatever FFmpeg is waiting for, and waits for it to end.
class RtspLiveChan final : public OV::LiveChan, boost::noncopyable {
public:
    explicit RtspLiveChan(const RtspTarget& target, const LiveWaits& waits = LiveWaits());
    ~RtspLiveChan();

    int32_t SetCallback(OV::FrameCallback onFrame, OV::FrameCallback second) override;
    // 0 once the camera plays the stream; throws OV::ovnexception -1 with the
    // reason when it does not. A second Start keeps the running stream.
    int32_t Start() override;
    // RTSP has no request for a key frame: 0, nothing asked.
    int32_t MakeKeyFrame() override { return 0; }

    OV::pluginkit::LiveFeed& feed() { return feed_; }

    // Worker threads of RTSP channels running in this process.
    static int RunningWorkers() { return running_.load(); }

private:
    // Holds nothing of the channel outside a LiveFeed visit: the channel may
    // be released from inside its callback, and the worker then ends alone.
    static void Run(RtspLiveChan* chan, RtspTarget target, LiveWaits waits, std::unique_ptr<RtspSession> session,
                    std::shared_ptr<StopFlag> stop);

    OV::pluginkit::LiveFeed feed_;
    const RtspTarget target_;
    const LiveWaits waits_;
    const std::shared_ptr<StopFlag> stop_;
    std::mutex startMutex_;
    std::thread worker_;

    static std::atomic<int> running_;
};

// Slot operations: the main or sub stream that opt names, not yet touched;
// throws OV::ovnexception -1 when opt names none (see RtspTargetOf).
boost::shared_ptr<OV::LiveChan> OpenRtspChan(OV::ChanOpt* opt, bool sub);

}  // namespace rtsp
