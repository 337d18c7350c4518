// Library start and stop, errors and configuration queries.
#include <hcnetsdk/hcnet_sdk.h>

#include <cstring>

#include "sdk_config.h"
#include "vendor_call.h"

using hiksim::vendorCall;
using hiksim::World;

extern "C" {

// Not wrapped in vendorCall: it sets the last error and journals itself. An exception returns 0
// without setting an error or journaling.
HCNET_API int32_t NET_DVR_Init(void) {
    try {
        World::get().init();
        hiksim::setLastError(HC_ERR_NONE);
        World::get().journal().add("NET_DVR_Init() -> 1");
        return 1;
    } catch (...) {
        return 0;
    }
}

HCNET_API int32_t NET_DVR_Cleanup(void) {
    return vendorCall("NET_DVR_Cleanup", "", 1, 0, [](int32_t&) {
        World::get().cleanup();
        return HC_ERR_NONE;
    });
}

HCNET_API int32_t NET_DVR_SetAudioMode(uint32_t mode) {
    return vendorCall("NET_DVR_SetAudioMode", std::to_string(mode), 1, 0, [mode](int32_t&) {
        // Only mode 1 and the shared mode are accepted.
        return mode == 1 || mode == HC_AUDIO_MODE_SHARED ? HC_ERR_NONE : HC_ERR_PARAMETER;
    });
}

// Reads the last error without journaling or changing it.
HCNET_API uint32_t NET_DVR_GetLastError(void) {
    return hiksim::lastError();
}

HCNET_API int32_t NET_DVR_GetDVRConfig(int32_t userId, uint32_t command, int32_t channel, void* buffer,
                                       uint32_t bufferSize, uint32_t* returned) {
    const std::string args = std::to_string(userId) + ", " + std::to_string(command) + ", " + std::to_string(channel) +
                             ", buffer, " + std::to_string(bufferSize);
    return vendorCall("NET_DVR_GetDVRConfig", args, 1, 0, [=](int32_t&) {
        // This null check also covers the records served by getChannelConfig.
        if (buffer == nullptr) {
            return uint32_t(HC_ERR_PARAMETER);
        }
        // The channel records live in sdk_config.cpp, which refuses the rest
        // as a recorder refuses a configuration it does not have.
        switch (command) {
            case HC_GET_IPCHAN_CONFIG: {
                if (bufferSize < sizeof(HcIpChanConfig)) {
                    return uint32_t(HC_ERR_BUFFER_TOO_SMALL);
                }
                HcIpChanConfig config;
                // ipChanConfig checks the user itself. The buffer and returned are written only on
                // success.
                const uint32_t error = World::get().ipChanConfig(userId, config);
                if (error == HC_ERR_NONE) {
                    std::memcpy(buffer, &config, sizeof config);
                    if (returned != nullptr) {
                        *returned = sizeof config;
                    }
                }
                return error;
            }
            default:
                return hiksim::getChannelConfig(userId, command, channel, buffer, bufferSize, returned);
        }
    });
}

}  // extern "C"
