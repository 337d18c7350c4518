#include "rtp_frame_clock.h"

namespace rtsp {

int64_t RtpFrameClock::Next(bool hasTime, int64_t ms) {
    // FFmpeg counts a stream's clock from its first packet
    const int64_t in = hasTime ? ms : (inStream_ ? lastIn_ : 0);
    int64_t out;
    if (!started_) {
        out = 0;
    } else if (!inStream_) {
        out = lastOut_ + stepMs_;
    } else {
        const int64_t step = in - lastIn_;
        out = lastOut_ + step;
        if (step > 0) {
            stepMs_ = step;
        }
    }
    started_ = true;
    inStream_ = true;
    lastIn_ = in;
    lastOut_ = out;
    return out;
}

}  // namespace rtsp
