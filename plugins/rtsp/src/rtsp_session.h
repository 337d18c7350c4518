#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "rtsp_target.h"
#include "stop_flag.h"

struct AVBSFContext;
struct AVFormatContext;
struct AVPacket;

namespace rtsp {

// One access unit of the camera's video in byte-stream form, as FFmpeg's
// RTSP client and its parser cut it. The data stay valid until the next Read.
struct RtspFrame {
    const uint8_t* data = nullptr;
    int32_t size = 0;
    bool key = false;
    bool hasTime = false;  // the first frame of a stream may come without one
    int64_t ms = 0;        // on the stream's RTP clock, 0 at its first packet
};

// The stream type of the frames of an FFmpeg codec, or -1 for a codec that
// this device type does not hand out. The one place that says which codecs
// go through.
int32_t StreamTypeOfCodec(int codecId);

// One RTSP session with one camera through FFmpeg's client: DESCRIBE, SETUP
// and PLAY when it opens, the video's access units as it is read, TEARDOWN
// when it ends. Every wait has a deadline, and the stop flag ends any wait at
// once, except the TEARDOWN's short one: a camera serves a few sessions at
// a time and should learn that this one is over. One thread at a time.
class RtspSession {
public:
    // How long the TEARDOWN may take before the connection is just closed.
    static constexpr std::chrono::milliseconds kTeardownWait{1000};

    RtspSession(const RtspTarget& target, std::shared_ptr<StopFlag> stop);
    ~RtspSession();
    RtspSession(const RtspSession&) = delete;
    RtspSession& operator=(const RtspSession&) = delete;

    // True when the camera plays the stream; otherwise false and, in why,
    // what a user reads (see OpenFailureText).
    bool Open(std::chrono::milliseconds wait, std::string* why);
    // After a successful Open: the stream type of the frames.
    int32_t StreamType() const { return streamType_; }
    // The next frame; false at the stream's end, on a failure, when no frame
    // comes within `wait`, or when stopped.
    bool Read(RtspFrame* frame, std::chrono::milliseconds wait);

private:
    static int Interrupted(void* self);
    void SetDeadline(std::chrono::milliseconds wait);
    bool TakeFromFilter(RtspFrame* frame);

    RtspTarget target_;
    std::shared_ptr<StopFlag> stop_;
    AVFormatContext* format_ = nullptr;
    // adds the parameter sets of the session description to key frames that
    // come without them, so that every key frame starts a decodable stream
    AVBSFContext* filter_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVPacket* frame_ = nullptr;  // the one handed out last
    int video_ = -1;
    int32_t streamType_ = -1;
    int64_t timeBaseNum_ = 1;
    int64_t timeBaseDen_ = 1;
    // read only on the thread inside FFmpeg, which is the one that set them
    std::chrono::steady_clock::time_point deadline_;
    bool waitedOut_ = false;
    bool closing_ = false;
};

}  // namespace rtsp
