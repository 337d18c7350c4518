#pragma once

// When a playback of a time range has shown the range to its end, judged by
// the time on screen, which the playbacks give in whole seconds: the last
// picture lies within the range's last second, so the range has been shown
// once that second is on screen and the time then stands still longer than
// the second takes at the playing speed.

#include <chrono>
#include <cstdint>

#include <ov/contracts.h>

namespace ovctl {

class RangeEnd {
public:
    using Clock = std::chrono::steady_clock;

    // A playback whose time stands still this long (not paused) before the
    // range's end is given up, as a download without progress.
    static constexpr std::chrono::seconds kGiveUpAfter{60};

    RangeEnd(const OV::DevTime& from, const OV::DevTime& to, Clock::time_point now);

    // The time on screen now. While paused, or after a seek, it stands still
    // on purpose: held() restarts the wait.
    void shown(const OV::DevTime& time, Clock::time_point now);
    void held(Clock::time_point now) { lastMove_ = now; }

    const OV::DevTime& onScreen() const { return onScreen_; }

    enum class State { Playing, Ended, StoodStill };
    // At `speed` times the normal pace.
    State state(double speed, Clock::time_point now) const;

private:
    int64_t lastSecond_;
    OV::DevTime onScreen_;
    Clock::time_point lastMove_;
};

}  // namespace ovctl
