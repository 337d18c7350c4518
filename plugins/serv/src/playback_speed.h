#pragma once

#include <cstdint>

namespace sms {

// The speed a playback control command leads to from `current`: 0 pause, 1
// and 4 normal speed, 2 twice as fast (at most 8), 3 half as fast (at least
// 1/8). False for any other command, which changes nothing.
bool NextPlaybackSpeed(float current, int32_t command, float& next);

}  // namespace sms
