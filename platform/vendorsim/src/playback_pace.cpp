/*
 * Maps stream times to wall-clock deadlines at speed 2 to the power step_, with step_ kept within
 * plus or minus kMaxStep. Each speed change re-anchors at the time now shown.
 */
#include <ov/vendorsim/playback_pace.h>

#include <cmath>

namespace vendorsim {

void PlaybackPace::restart(int64_t shownMs) {
    anchorMs_ = shownMs;
    anchorTime_ = Clock::now();
}

PlaybackPace::Clock::time_point PlaybackPace::due(int64_t atMs) const {
    const double speed = std::ldexp(1.0, step_);
    // At step 1 (speed 2), a time 1000 ms past the anchor is due 500000 microseconds after
    // anchorTime_.
    return anchorTime_ + std::chrono::microseconds(int64_t((atMs - anchorMs_) * 1000 / speed));
}

bool PlaybackPace::faster(int64_t shownMs) {
    if (step_ >= kMaxStep) {
        return false;
    }
    ++step_;
    restart(shownMs);
    return true;
}

bool PlaybackPace::slower(int64_t shownMs) {
    if (step_ <= -kMaxStep) {
        return false;
    }
    --step_;
    restart(shownMs);
    return true;
}

void PlaybackPace::normal(int64_t shownMs) {
    step_ = 0;
    restart(shownMs);
}

}  // namespace vendorsim
