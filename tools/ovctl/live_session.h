#pragma once

// What a live channel's thread shares with `ovctl live`: every block that
// arrives is counted, written to the raw file and fed to the live decoder of
// its stream type, which shows, records and captures it.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

#include <boost/shared_ptr.hpp>

#include <ov/contracts.h>

namespace ovctl {

struct LiveCounters {
    long long frames = 0;   // kind 1 frames and kind 4 blocks
    long long headers = 0;  // kind 5 blocks
    long long keys = 0;     // kind 1 key frames
    long long bytes = 0;
    long long skipped = 0;         // blocks of another stream type than the decoder's
    long long blocks = 0;          // of `frames`, the kind 4 ones: a vendor's stream cut anywhere
    long long recorded = 0;        // bytes handed to the decoder's recording
    long long recordedFrames = 0;  // and the blocks they came in

    // A vendor's own stream arrives in blocks cut wherever the device cut
    // it, not in pictures: it is counted, and named, as blocks.
    bool inBlocks() const { return blocks > 0; }
};

struct LiveSinks {
    std::FILE* raw = nullptr;  // owned by the caller
    std::string rawPath;
    std::optional<std::string> record;
    bool snapshot = false;
    OV::WindowHandle window = 0;
    std::optional<long long> frames;  // the run ends after this many
};

// The channel calls onFrame on its own thread; everything here is guarded by
// one mutex, which the command never holds while it releases the channel.
class LiveSession {
public:
    using Clock = std::chrono::steady_clock;

    explicit LiveSession(LiveSinks sinks);

    void onFrame(OV::StreamFrame* frame);
    // Waits up to `timeout` for the frame limit or a failure; true when either came.
    bool waitDone(std::chrono::milliseconds timeout);
    // No block is taken any more; a channel that still calls back is ignored.
    void close();

    LiveCounters counters();
    std::optional<Clock::time_point> lastArrival();
    // The error that ended the run, thrown again on the command's thread.
    void rethrow();
    // Notes for the user (a window the decoder did not accept); taken once.
    std::string takeNotes();

    // Valid once the channel is released and the session closed.
    boost::shared_ptr<OV::LivePlayDec> decoder() const { return decoder_; }
    int32_t decoderType() const { return decoderType_; }
    bool recording() const { return recording_; }

private:
    void fail(int32_t code, const std::string& text);
    void feedDecoder(OV::StreamFrame* frame);

    const LiveSinks sinks_;
    const bool needDecoder_;

    std::mutex mutex_;
    std::condition_variable cond_;
    bool closed_ = false;
    bool done_ = false;
    bool failed_ = false;
    int32_t errorCode_ = 0;
    std::string errorText_;
    std::string notes_;
    LiveCounters counters_;
    std::optional<Clock::time_point> lastArrival_;
    boost::shared_ptr<OV::LivePlayDec> decoder_;
    int32_t decoderType_ = -1;
    bool recording_ = false;
};

}  // namespace ovctl
