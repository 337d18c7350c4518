#pragma once

#include <cstdint>

#include <boost/function.hpp>

namespace sms {

// The speed a playback control command leads to from `current`: 0 pause, 1
// and 4 normal speed, 2 twice as fast (at most 8), 3 half as fast (at least
// 1/8). False for any other command, which changes nothing.
bool NextPlaybackSpeed(float current, int32_t command, float& next);

// Carries out a control command on a playback now at `speed`: the new speed
// goes to `apply` and is kept only when apply took it (0), so a step refused
// (before the playback's first frame, say) does not count towards the next
// one. -1 for an unknown command, else apply's result.
int32_t ControlPlaybackSpeed(float& speed, int32_t command, const boost::function<int32_t(float)>& apply);

}  // namespace sms
