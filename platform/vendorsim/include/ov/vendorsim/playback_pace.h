#pragma once

#include <chrono>
#include <cstdint>

namespace vendorsim {

// The pace of a recorder's playback: when each recorder time is due, at a
// speed that is a power of two from 1/16 to 16 times. It restarts from the
// picture shown whenever the speed or a pause changes, so that the stream
// does not jump. Not locked: it lives under its playback's lock.
class PlaybackPace {
public:
    typedef std::chrono::steady_clock Clock;

    static constexpr int32_t kMaxStep = 4;  // 16 times, and 1/16 at -kMaxStep

    // From now on recorder time shownMs is due now.
    void restart(int64_t shownMs);
    Clock::time_point due(int64_t atMs) const;

    // One step faster or slower, restarting from shownMs; false (and no
    // change) beyond the limits.
    bool faster(int64_t shownMs);
    bool slower(int64_t shownMs);
    void normal(int64_t shownMs);
    int32_t step() const { return step_; }

private:
    int32_t step_ = 0;
    // recorder time anchorMs was due at anchorTime
    int64_t anchorMs_ = 0;
    Clock::time_point anchorTime_;
};

}  // namespace vendorsim
