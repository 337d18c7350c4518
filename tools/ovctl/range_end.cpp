/*
 * Decides from the on-screen time when a range playback has ended or has stalled.
 */
#include "range_end.h"

#include "record_range.h"

namespace ovctl {
namespace {

// Beyond the last second's own length: a picture late on a loaded machine.
constexpr std::chrono::seconds kGrace{2};

}  // namespace

RangeEnd::RangeEnd(const OV::DevTime& from, const OV::DevTime& to, Clock::time_point now)
    : lastSecond_(secondsOf(to) - 1), onScreen_(from), lastMove_(now) {}

void RangeEnd::shown(const OV::DevTime& time, Clock::time_point now) {
    if (secondsOf(time) != secondsOf(onScreen_)) {
        onScreen_ = time;
        lastMove_ = now;
    }
}

RangeEnd::State RangeEnd::state(double speed, Clock::time_point now) const {
    const auto secondAtSpeed = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / speed));
    // At speed 2 a second takes 0.5 s, so the range ends once its last second has stood on screen
    // unchanged for 2.5 s.
    if (secondsOf(onScreen_) >= lastSecond_ && now - lastMove_ >= secondAtSpeed + kGrace) {
        return State::Ended;
    }
    return now - lastMove_ >= kGiveUpAfter ? State::StoodStill : State::Playing;
}

}  // namespace ovctl
