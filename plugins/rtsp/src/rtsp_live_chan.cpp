#include "rtsp_live_chan.h"

#include <algorithm>

#include <ov/ovnexception.h>

#include "rtp_frame_clock.h"

namespace rtsp {

std::atomic<int> RtspLiveChan::running_{0};

RtspLiveChan::RtspLiveChan(const RtspTarget& target, const LiveWaits& waits)
    : target_(target), waits_(waits), stop_(std::make_shared<StopFlag>()) {}

RtspLiveChan::~RtspLiveChan() {
    feed_.Close();
    stop_->Raise();
    // a callback that releases the channel can run while Start is still
    // handing the worker its thread
    std::lock_guard<std::mutex> lock(startMutex_);
    if (worker_.joinable()) {
        // released from inside the callback, on the worker: it cannot wait
        // for itself, and ends alone as it sees the flag
        if (worker_.get_id() == std::this_thread::get_id()) {
            worker_.detach();
        } else {
            worker_.join();
        }
    }
}

int32_t RtspLiveChan::SetCallback(OV::FrameCallback onFrame, OV::FrameCallback second) {
    feed_.SetCallback(onFrame, second);
    return 0;
}

int32_t RtspLiveChan::Start() {
    std::lock_guard<std::mutex> lock(startMutex_);
    if (worker_.joinable()) {
        return 0;
    }
    std::unique_ptr<RtspSession> session(new RtspSession(target_, stop_));
    std::string why;
    if (!session->Open(waits_.open, &why)) {
        throw OV::ovnexception_imp(OV::OVN_VENDOR_FAILURE, why);
    }
    ++running_;
    try {
        worker_ = std::thread(&RtspLiveChan::Run, this, target_, waits_, std::move(session), stop_);
    } catch (...) {
        --running_;
        return -1;  // no thread to be had
    }
    return 0;
}

void RtspLiveChan::Run(RtspLiveChan* chan, RtspTarget target, LiveWaits waits, std::unique_ptr<RtspSession> session,
                       std::shared_ptr<StopFlag> stop) {
    try {
        RtpFrameClock clock;
        int32_t streamType = session->StreamType();
        std::chrono::milliseconds retry{0};
        while (!stop->Raised()) {
            if (!session) {
                if (retry.count() > 0 && stop->WaitFor(retry)) {
                    break;
                }
                retry = std::min(std::max(retry * 2, waits.retryFirst), waits.retryMost);
                session.reset(new RtspSession(target, stop));
                std::string why;
                if (!session->Open(waits.open, &why)) {
                    session.reset();
                    continue;
                }
                streamType = session->StreamType();
                clock.NewStream();
            }
            RtspFrame frame;
            if (!session->Read(&frame, waits.read)) {
                session.reset();
                continue;
            }
            // the camera is back for good only once it sends: a camera that
            // accepts and drops every session is tried at the slow pace
            retry = std::chrono::milliseconds(0);
            OV::pluginkit::LiveFeed::Visit visit(chan->feed_);
            if (!visit) {
                break;
            }
            if (chan->feed_.TakeRestart()) {
                clock.Restart();
            }
            OV::StreamFrame out = {frame.data, frame.size, OV::FRAME_H264,    clock.Next(frame.hasTime, frame.ms),
                                   0,          0,          frame.key ? 1 : 0, streamType};
            chan->feed_.Deliver(&out);
            // from here on the channel may be gone (released by the callback)
        }
    } catch (...) {
        // out of memory: the channel goes silent rather than taking the host down
    }
    session.reset();
    --running_;
}

boost::shared_ptr<OV::LiveChan> OpenRtspChan(OV::ChanOpt* opt, bool sub) {
    if (opt == nullptr) {
        return boost::shared_ptr<OV::LiveChan>();
    }
    const RtspTarget target = RtspTargetOf(*opt, sub);
    RtspLiveChan* chan = new RtspLiveChan(target);
    return OV::pluginkit::LiveFeed::Handle<OV::LiveChan>(chan, chan->feed());
}

}  // namespace rtsp
