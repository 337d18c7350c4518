#include "live_viewer.h"

#include <algorithm>

#include "gateway_log.h"
#include "live_hub.h"
#include "stream_bin.h"

namespace ovrtsp {

namespace {

// A device clock running ahead of ours would hold every frame back a little
// more each second; beyond this the viewer's times are moved back onto the
// running time.
const int64_t kMaxAheadNs = 500 * GST_MSECOND;

void ForgetWeak(gpointer weak) {
    delete static_cast<boost::weak_ptr<LiveViewer>*>(weak);
}

}  // namespace

LiveViewer::LiveViewer(boost::shared_ptr<LiveHub> hub, const Codec* codec, std::size_t maxFrames, std::size_t maxBytes)
    : hub_(std::move(hub)), codec_(codec), maxFrames_(maxFrames), maxBytes_(maxBytes) {}

LiveViewer::~LiveViewer() {
    close();
    if (appsrc_ != nullptr) {
        gst_object_unref(appsrc_);
    }
}

void LiveViewer::attach(GstAppSrc* appsrc) {
    appsrc_ = GST_APP_SRC(gst_object_ref(appsrc));
    GstAppSrcCallbacks callbacks = {};
    callbacks.need_data = &LiveViewer::OnNeedData;
    gst_app_src_set_callbacks(appsrc_, &callbacks, new boost::weak_ptr<LiveViewer>(shared_from_this()), &ForgetWeak);
}

void LiveViewer::OnNeedData(GstAppSrc*, guint, gpointer weak) {
    // the appsrc runs: from now on pushed frames are kept, not flushed
    if (boost::shared_ptr<LiveViewer> self = static_cast<boost::weak_ptr<LiveViewer>*>(weak)->lock()) {
        self->hub_->join(self);
    }
}

void LiveViewer::close() {
    if (released_.exchange(true)) {
        return;
    }
    hub_->leave(this);
    hub_->release();
}

void LiveViewer::restartClock(int64_t latestMs) {
    anchored_ = false;
    waitingForKey_ = true;
    latestNs_ = latestMs * int64_t(GST_MSECOND);
}

void LiveViewer::deliver(const EsFrame& frame) {
    if (CodecOfStreamType(frame.streamType) != codec_) {
        return;  // the channel came back with another codec than this media's pipeline takes
    }
    if (waitingForKey_ && !frame.key) {
        return;
    }
    const guint64 queuedBytes = gst_app_src_get_current_level_bytes(appsrc_);
    const guint64 queuedFrames = gst_app_src_get_current_level_buffers(appsrc_);
    if (queuedFrames >= maxFrames_ || (queuedFrames > 0 && queuedBytes + frame.size() > maxBytes_)) {
        // this viewer reads too slowly: a frame that refers to a lost one is
        // no use, so it goes on at the next key frame
        if (dropped_ == 0) {
            LogLine(hub_->label() + ": a viewer fell " + std::to_string(queuedFrames) +
                    " frames behind; it loses frames up to the next key frame, the others go on");
        }
        waitingForKey_ = true;
        ++dropped_;
        return;
    }
    waitingForKey_ = false;

    const int64_t deviceNs = frame.timeMs * int64_t(GST_MSECOND);
    const GstClockTime now = gst_element_get_current_running_time(GST_ELEMENT(appsrc_));
    const int64_t nowNs = GST_CLOCK_TIME_IS_VALID(now) ? int64_t(now) : 0;
    if (!anchored_) {
        // the latest picture the device sent goes out now, the ones before
        // it at once: a viewer joining late sees the present, not a delay
        // as long as the pictures it catches up with; never before the last
        // frame sent, nor before the pipeline's start
        const int64_t lowest = GST_CLOCK_TIME_IS_VALID(lastPts_) ? int64_t(lastPts_) + int64_t(GST_MSECOND) : 0;
        offsetNs_ = nowNs - std::max(latestNs_, deviceNs);
        if (deviceNs + offsetNs_ < lowest) {
            offsetNs_ = lowest - deviceNs;
        }
        anchored_ = true;
    } else if (frame.key && deviceNs + offsetNs_ > nowNs + kMaxAheadNs) {
        offsetNs_ = std::max<int64_t>(nowNs, int64_t(lastPts_) + int64_t(GST_MSECOND)) - deviceNs;
    }
    int64_t pts = deviceNs + offsetNs_;
    if (GST_CLOCK_TIME_IS_VALID(lastPts_) && pts <= int64_t(lastPts_)) {
        // a device clock that steps back: keep the times rising
        pts = int64_t(lastPts_) + int64_t(GST_MSECOND);
        offsetNs_ = pts - deviceNs;
    }
    lastPts_ = GstClockTime(pts);
    gst_app_src_push_buffer(appsrc_, WrapFrame(frame, lastPts_));
}

}  // namespace ovrtsp
