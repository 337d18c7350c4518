#pragma once

#include <cstdint>

namespace hiksim {

// The per-channel records NET_DVR_GetDVRConfig reads besides the IP-channel
// configuration: the overlay and the record plan. An HC_ERR_* code.
uint32_t getChannelConfig(int32_t userId, uint32_t command, int32_t channel, void* buffer, uint32_t bufferSize,
                          uint32_t* returned);

}  // namespace hiksim
