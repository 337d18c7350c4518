/*
 * Models a pan-tilt-zoom head as a start position, a motion, a speed and the moment that motion
 * began. Positions are computed from these values on demand rather than stepped. Each change first
 * folds the motion so far into from_ through at, then restarts the motion from now. Pan wraps to
 * [0, 360), while tilt and zoom are clamped. Presets store computed positions, and gotoPreset
 * jumps to one and stops.
 */
#include <ov/vendorsim/ptz_head.h>

#include <algorithm>
#include <cmath>

namespace vendorsim {

namespace {

int clampSpeed(int speed) {
    return std::min(std::max(speed, PtzHead::kMinSpeed), PtzHead::kMaxSpeed);
}

}  // namespace

double PtzHead::turnRate(int speed) {
    // Out-of-range speeds are clamped first. Speed 4, for example, gives 20 units of pan or tilt
    // per second.
    return 5.0 * clampSpeed(speed);
}

double PtzHead::zoomRate(int speed) {
    return 0.5 * clampSpeed(speed);
}

HeadPosition PtzHead::at(Clock::time_point now) const {
    HeadPosition p = from_;
    // A time at or before since_ gives from_ unchanged, so the head never moves backwards in time.
    if (now <= since_) {
        return p;
    }
    const double seconds = std::chrono::duration<double>(now - since_).count();
    // fmod keeps the sign of its argument, so the next step shifts negatives: a pan of -30 becomes
    // 330.
    p.pan = std::fmod(p.pan + motion_.pan * turnRate(speed_) * seconds, 360.0);
    if (p.pan < 0) {
        p.pan += 360.0;
    }
    // Clamping happens after the whole motion, so time spent pushing against a limit leaves the
    // head at that limit.
    p.tilt = std::min(std::max(p.tilt + motion_.tilt * turnRate(speed_) * seconds, kMinTilt), kMaxTilt);
    p.zoom = std::min(std::max(p.zoom + motion_.zoom * zoomRate(speed_) * seconds, kMinZoom), kMaxZoom);
    return p;
}

void PtzHead::start(HeadMotion motion, int speed, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    // at takes no lock itself, so every caller holds mutex_ while calling it.
    from_ = at(now);
    motion_ = motion;
    speed_ = clampSpeed(speed);
    since_ = now;
}

void PtzHead::stop(Clock::time_point now) {
    // Zero motion, so the speed passed here has no effect.
    start(HeadMotion(), kMinSpeed, now);
}

HeadPosition PtzHead::position(Clock::time_point now) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return at(now);
}

bool PtzHead::moving() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return motion_.pan != 0 || motion_.tilt != 0 || motion_.zoom != 0;
}

void PtzHead::setPreset(int32_t preset, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    presets_[preset] = at(now);
}

bool PtzHead::gotoPreset(int32_t preset, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = presets_.find(preset);
    if (it == presets_.end()) {
        return false;
    }
    // a real head takes a moment to get there; the simulation jumps
    from_ = it->second;
    // Clearing the motion keeps the head at the preset instead of drifting on.
    motion_ = HeadMotion();
    since_ = now;
    return true;
}

bool PtzHead::clearPreset(int32_t preset) {
    std::lock_guard<std::mutex> lock(mutex_);
    return presets_.erase(preset) != 0;
}

}  // namespace vendorsim
