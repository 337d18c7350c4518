#pragma once

// One viewer's media of a live channel: the appsrc of its own pipeline, fed
// by the channel's hub. Each viewer has its own bounded queue (the appsrc's),
// so one that stops reading loses its own frames, up to the next key frame,
// and holds up nobody else. The frames keep the device's times, moved onto
// the pipeline's running time when the viewer starts and again when the
// device channel is opened anew.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include <gst/app/gstappsrc.h>
#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>

#include "codec.h"
#include "es_frame.h"

namespace ovrtsp {

class LiveHub;

class LiveViewer : public boost::enable_shared_from_this<LiveViewer> {
public:
    // hub: acquired for this viewer, released by close().
    LiveViewer(boost::shared_ptr<LiveHub> hub, const Codec* codec, std::size_t maxFrames, std::size_t maxBytes);
    ~LiveViewer();

    // Takes a reference to the media's appsrc and starts listening to it.
    void attach(GstAppSrc* appsrc);
    // The media is gone: leaves the hub; idempotent.
    void close();

    // The hub's side, under the hub's lock.
    void deliver(const EsFrame& frame);
    // The next key frame starts the viewer's stream again; latestMs: the
    // device time of the newest frame about to be delivered (-1: unknown).
    void restartClock(int64_t latestMs);

    uint64_t dropped() const { return dropped_; }

private:
    static void OnNeedData(GstAppSrc* src, guint length, gpointer weak);

    const boost::shared_ptr<LiveHub> hub_;
    const Codec* const codec_;
    const std::size_t maxFrames_;
    const std::size_t maxBytes_;
    GstAppSrc* appsrc_ = nullptr;  // set before the first callback, released by the destructor
    std::atomic<bool> released_{false};

    // Under the hub's lock.
    friend class LiveHub;
    bool left_ = false;
    bool waitingForKey_ = true;
    bool anchored_ = false;
    int64_t offsetNs_ = 0;  // running time minus device time
    int64_t latestNs_ = -1;
    GstClockTime lastPts_ = GST_CLOCK_TIME_NONE;
    uint64_t dropped_ = 0;
};

}  // namespace ovrtsp
