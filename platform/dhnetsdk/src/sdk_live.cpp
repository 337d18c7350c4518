// Live streams of a recorder's channels.
#include <dhnetsdk/dhnet_sdk.h>

#include "vendor_call.h"

using dhsim::vendorCall;
using dhsim::World;

extern "C" {

DHNET_API int32_t CLIENT_StartRealPlay(int32_t loginId, int32_t channel, DhWindow window, int32_t streamType,
                                       DhRealDataCallback onData, int32_t reserved, void* user, uint32_t waitMs) {
    const std::string args = std::to_string(loginId) + ", " + std::to_string(channel) + ", " + std::to_string(window) +
                             ", " + std::to_string(streamType) + (onData != nullptr ? ", callback, " : ", NULL, ") +
                             std::to_string(reserved) + ", " + std::to_string(waitMs);
    return vendorCall("CLIENT_StartRealPlay", args, 0, 0, [=](int32_t& handle) {
        if (reserved != 0) {
            return DH_ERR_PARAMETER;
        }
        return World::get().startLive(loginId, channel, streamType, window, onData, user, handle);
    });
}

DHNET_API int32_t CLIENT_StopRealPlay(int32_t realHandle) {
    return vendorCall("CLIENT_StopRealPlay", std::to_string(realHandle), 1, 0,
                      [=](int32_t&) { return World::get().stopLive(realHandle); });
}

DHNET_API int32_t CLIENT_MakeKeyFrame(int32_t loginId, int32_t channel, int32_t subStream) {
    // the streams are files whose key frames come when they come: the request
    // is checked and journalled, which is what a test can look at
    return vendorCall("CLIENT_MakeKeyFrame",
                      std::to_string(loginId) + ", " + std::to_string(channel) + ", " + std::to_string(subStream), 1, 0,
                      [=](int32_t&) { return World::get().checkChannel(loginId, channel); });
}

}  // extern "C"
