#include "stream_clock.h"

namespace ovplay {

StreamClock::Wall::time_point StreamClock::wallAt(int64_t gapMs) const {
    // 2^step as a ratio of integers keeps the arithmetic exact
    const int64_t us = step_ >= 0 ? gapMs * 1000 / (int64_t(1) << step_) : gapMs * 1000 * (int64_t(1) << -step_);
    return anchorWall_ + std::chrono::microseconds(us);
}

void StreamClock::setStep(int32_t step) {
    // the next picture is anchored afresh, so the new speed counts from now
    step_ = step;
    anchored_ = false;
}

StreamClock::Wall::time_point StreamClock::due(int64_t t, Wall::time_point now) {
    const int64_t gap = t - anchorStream_;
    if (!anchored_ || gap < -kJumpMs || gap > kJumpMs) {
        return now;
    }
    const Wall::time_point at = wallAt(gap);
    return at + std::chrono::milliseconds(kLateMs) < now ? now : at;
}

void StreamClock::shown(int64_t t, Wall::time_point now) {
    const int64_t gap = t - anchorStream_;
    if (!anchored_ || gap < -kJumpMs || gap > kJumpMs) {
        anchored_ = true;
        anchorStream_ = t;
        anchorWall_ = now;
        return;
    }
    if (wallAt(gap) + std::chrono::milliseconds(kLateMs) < now) {
        anchorStream_ = t;
        anchorWall_ = now;
    }
}

}  // namespace ovplay
