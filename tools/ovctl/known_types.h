#pragma once

// Everything ovctl knows of particular device types, stream types and the
// libraries behind them. The commands otherwise go only by what the device
// layer's records offer, so that a new make needs nothing here.

#include <cstdint>
#include <string>

namespace ovctl {

// Whether an empty live channel of the type means that the type hands out no
// stream to decode (it plays only into a window) rather than that opening
// the channel failed.
bool liveStreamsOnlyInWindow(const std::string& type);

// Why the type gave no live channel for `chan`, as far as ovctl can find out
// beyond the device layer's answer; empty when it cannot.
std::string whyNoLiveChannel(const std::string& type, const std::string& chan);

// What a stream type of the device layer carries.
std::string streamTypeName(int32_t streamType);
// The stream types `ovctl types` lists: 0 to this.
constexpr int32_t kLastNamedStreamType = 2;

}  // namespace ovctl
