#pragma once

#include <cstdint>

namespace dahua {

// Frame times of the analyzer path: the analyzer gives whole seconds, so the
// frames within one second are spaced 40 ms apart, relative to the channel's
// first frame. Times are computed in 64 bits (seconds since the epoch times
// 1000 overflow 32). A stream that starts at second 0 is started all the
// same (a flag, not a first time of 0, says so). Times never decrease: above
// 25 frames a second the 40 ms steps of one second run past the next second,
// whose first frames then keep the last time given until the clock passes
// it; at 25 frames a second or fewer nothing changes. When the device's
// clock steps back (a stream starting over), time goes on 40 ms after the
// previous frame.
class AnalyzerClock {
public:
    int64_t Next(uint32_t seconds);

private:
    bool started_ = false;
    int64_t first_ = 0;
    int64_t last_ = 0;
    int64_t repeat_ = 0;
    int64_t lastOut_ = 0;
};

}  // namespace dahua
