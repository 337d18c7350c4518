#pragma once

#include <cstdint>

namespace OV {
namespace pluginkit {

// The channel text as a whole decimal number from 0 to 2^31-1. Anything else
// ("1x", "4294967297" which would wrap to 1, "") names no channel: read
// leniently it would open some other camera than the one asked for.
bool ChannelNumber(const char* text, int32_t* channel);

}  // namespace pluginkit
}  // namespace OV
