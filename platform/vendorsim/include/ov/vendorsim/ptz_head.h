#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>

namespace vendorsim {

// Where a pan/tilt/zoom head points: pan in degrees [0, 360), tilt in degrees
// [kMinTilt, kMaxTilt], zoom as a magnification [kMinZoom, kMaxZoom].
struct HeadPosition {
    double pan = 0;
    double tilt = 0;
    double zoom = 1;
};

// Which way a head moves: each axis -1, 0 or +1 (pan +1 turns right, tilt +1
// looks up, zoom +1 magnifies).
struct HeadMotion {
    int pan = 0;
    int tilt = 0;
    int zoom = 0;
};

// A simulated pan/tilt/zoom head of any make: it keeps moving from the moment
// a movement starts until it is stopped, at rates set by the speed, and keeps
// presets. The time is handed in, so that a test can move it without waiting.
// Safe to share between threads.
class PtzHead {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int kMinSpeed = 1;
    static constexpr int kMaxSpeed = 7;
    static constexpr double kMinTilt = -90;
    static constexpr double kMaxTilt = 90;
    static constexpr double kMinZoom = 1;
    static constexpr double kMaxZoom = 32;

    // Degrees a second that pan and tilt move at a speed (clamped to 1 to 7).
    static double turnRate(int speed);
    // Zoom factor steps a second at a speed.
    static double zoomRate(int speed);

    // A new movement replaces the one under way, from the position reached.
    void start(HeadMotion motion, int speed, Clock::time_point now);
    void stop(Clock::time_point now);
    HeadPosition position(Clock::time_point now) const;
    bool moving() const;

    // Presets 1 and up; goto of a preset never set fails (false).
    void setPreset(int32_t preset, Clock::time_point now);
    bool gotoPreset(int32_t preset, Clock::time_point now);
    bool clearPreset(int32_t preset);

private:
    HeadPosition at(Clock::time_point now) const;  // under the lock

    mutable std::mutex mutex_;
    HeadPosition from_;  // where the movement under way started
    HeadMotion motion_;
    int speed_ = 4;
    Clock::time_point since_{};
    std::map<int32_t, HeadPosition> presets_;
};

}  // namespace vendorsim
