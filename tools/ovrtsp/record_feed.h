#pragma once

// One client's playback of a time range of recordings, through the device's
// record channel: its stream is turned into elementary frames (our media
// libraries) and pushed into the media's appsrc, which the RTSP server's
// pipeline takes at the pace of its clock and the client's Scale. Frames
// wait for the pipeline in a bounded queue; when it is full the device's
// thread waits too, so nothing is dropped. A seek (PLAY with Range) starts
// a new device playback at start + position; PAUSE holds the device's
// delivery (the record channel's Pause) and PLAY resumes it. The stream
// ends with the range, or when the device sends nothing more.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include <gst/app/gstappsrc.h>
#include <ov/contracts.h>
#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>

#include "codec.h"
#include "es_extractor.h"
#include "es_frame.h"
#include "gateway_config.h"
#include "stream_request.h"

namespace ovrtsp {

class RecordFeed : public boost::enable_shared_from_this<RecordFeed> {
public:
    RecordFeed(std::string label, ChannelSpec spec, StreamRequest request);
    ~RecordFeed();
    RecordFeed(const RecordFeed&) = delete;
    RecordFeed& operator=(const RecordFeed&) = delete;

    // Starts the device's playback at the range's start and waits up to
    // timeoutMs for its first picture: true with its codec, else false and
    // *why (the device layer's text when it refused).
    bool open(int timeoutMs, const Codec** codec, std::string* why);
    // Takes a reference to the media's appsrc and starts feeding it.
    void attach(GstAppSrc* appsrc);
    // The media's state: a pause after it first played holds the device.
    void setPlaying(bool playing);
    // Drops the playback; nothing reaches the appsrc afterwards. Idempotent.
    void close();
    // Every so often from a watch thread: ends the stream when the device
    // has sent nothing for idleMs while the pipeline waited for frames (the
    // recording is over), and holds the device of a paused media once it can.
    void checkIdle(int idleMs);

    uint64_t durationNs() const { return durationNs_; }

    // Frames waiting for the pipeline before the device's thread waits too.
    static constexpr std::size_t kMaxQueuedFrames = 64;
    static constexpr std::size_t kMaxQueuedBytes = 8u << 20;

private:
    // One device playback: the blocks of one record channel, from
    // start + baseNs on.
    struct Leg {
        uint64_t generation = 0;
        int64_t baseNs = 0;
        std::mutex extractMutex;  // the extractor, fed on the device's thread
        std::unique_ptr<EsExtractor> extractor;
        bool unreadable = false;
        // under the feed's mutex
        bool haveFirst = false;
        int64_t firstMs = 0;
        std::chrono::steady_clock::time_point lastBlock;
    };
    struct Queued {
        EsFrame frame;
        GstClockTime pts;
    };

    bool restart(int64_t offsetNs, std::string* why);
    void onBlock(const boost::shared_ptr<Leg>& leg, const OV::StreamFrame* block);
    void offer(const boost::shared_ptr<Leg>& leg, const EsFrame& frame, bool mayWait = true);
    void holdDeviceIfFed();  // under controlMutex_
    void pumpLocked();
    void endLocked();

    static void OnNeedData(GstAppSrc* src, guint length, gpointer weak);
    static void OnEnoughData(GstAppSrc* src, gpointer weak);
    static gboolean OnSeekData(GstAppSrc* src, guint64 offset, gpointer weak);

    const std::string label_;
    const ChannelSpec spec_;
    const StreamRequest request_;
    const uint64_t durationNs_;

    std::mutex controlMutex_;              // one caller at a time drives the record channel
    boost::shared_ptr<OV::RcdChan> chan_;  // under controlMutex_
    bool playing_ = false;                 // the media's state; under controlMutex_
    bool playedOnce_ = false;              // under controlMutex_
    bool devicePaused_ = false;            // under controlMutex_
    bool holdPending_ = false;             // paused, the device not held yet; under controlMutex_

    std::mutex mutex_;
    std::condition_variable changed_;
    GstAppSrc* appsrc_ = nullptr;
    boost::shared_ptr<Leg> leg_;
    uint64_t generation_ = 0;
    bool closed_ = false;
    bool started_ = false;  // the appsrc asked for data: pushes are kept
    std::atomic<bool> wanting_{false};
    std::deque<Queued> queue_;
    std::size_t queuedBytes_ = 0;
    bool endQueued_ = false;  // end of stream after the queue
    bool endSent_ = false;
    const Codec* codec_ = nullptr;
    std::string error_;
};

}  // namespace ovrtsp
