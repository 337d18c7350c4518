/*
 * Computes the next playback speed from a control command, and commits it only when the playback
 * accepts it. NextPlaybackSpeed is pure. ControlPlaybackSpeed keeps the caller's speed variable in
 * step with what was actually applied.
 */
#include "playback_speed.h"

#include <algorithm>

namespace sms {

bool NextPlaybackSpeed(float current, int32_t command, float& next) {
    switch (command) {
        case 0:
            next = 0.0f;
            return true;
        case 1:
        case 4:
            next = 1.0f;
            return true;
        case 2:
            // a paused playback stays paused: twice 0 is 0
            next = std::min(current * 2.0f, 8.0f);
            return true;
        case 3:
            // 0.25 halves to 0.125, and 0.125 stays at 0.125. A paused 0 also becomes 0.125, so
            // slowing down resumes a paused playback at 1/8.
            next = std::max(current / 2.0f, 0.125f);
            return true;
        default:
            return false;
    }
}

int32_t ControlPlaybackSpeed(float& speed, int32_t command, const boost::function<int32_t(float)>& apply) {
    float next = 0.0f;
    if (!NextPlaybackSpeed(speed, command, next)) {
        return -1;
    }
    // On any non-zero result, speed keeps its old value, and the result is passed back unchanged.
    const int32_t result = apply(next);
    if (result == 0) {
        speed = next;
    }
    return result;
}

}  // namespace sms
