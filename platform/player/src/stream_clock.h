#pragma once

#include <chrono>
#include <cstdint>

namespace ovplay {

// When a picture of a given stream time is due on the wall clock at a speed
// of 2^step. The clock is anchored at the picture shown last, so a change of
// speed, a pause or a stall moves the pictures after it and never makes the
// port rush to catch up.
class StreamClock {
public:
    typedef std::chrono::steady_clock Wall;

    // A gap in the stream's clock larger than this (either way) is a jump:
    // the picture after it is shown at once rather than waited for.
    static constexpr int64_t kJumpMs = 5000;
    // A picture later than this is shown at once and the clock anchored anew.
    static constexpr int64_t kLateMs = 500;

    void reset() { anchored_ = false; }
    void setStep(int32_t step);
    // Due time of a picture of stream time t; anchors the clock first when
    // it is not anchored or t lies across a jump.
    Wall::time_point due(int64_t t, Wall::time_point now);
    // The picture of stream time t was shown at `now`.
    void shown(int64_t t, Wall::time_point now);

private:
    Wall::time_point wallAt(int64_t gapMs) const;

    bool anchored_ = false;
    int64_t anchorStream_ = 0;
    Wall::time_point anchorWall_;
    int32_t step_ = 0;
};

}  // namespace ovplay
