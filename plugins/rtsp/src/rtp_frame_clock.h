#pragma once

#include <cstdint>

namespace rtsp {

// The times of a live channel's frames, from the camera's RTP clock: the first
// frame after a restart is at 0 and every later one as far from it as the
// camera's clock says. A stream opened again after a loss starts a clock of
// its own, at an unknown offset; its first frame follows the last one handed
// out by the step between the last two frames, so the host's time line goes
// on instead of jumping back.
class RtpFrameClock {
public:
    // The next frame is at 0 (a new callback).
    void Restart() { started_ = false; }
    // The frames come from a newly opened stream.
    void NewStream() { inStream_ = false; }
    // ms: the frame's time on its stream's clock; hasTime false when the
    // demuxer gave it none (taken as the previous frame's, or as the stream's
    // beginning).
    int64_t Next(bool hasTime, int64_t ms);

private:
    static constexpr int64_t kDefaultStepMs = 40;  // 25 pictures a second, until the camera shows its own

    bool started_ = false;
    bool inStream_ = false;
    int64_t lastIn_ = 0;
    int64_t lastOut_ = 0;
    int64_t stepMs_ = kDefaultStepMs;
};

}  // namespace rtsp
