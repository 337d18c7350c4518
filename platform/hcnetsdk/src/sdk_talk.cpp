// Voice talk with a recorder's channels.
#include <hcnetsdk/hcnet_sdk_ops.h>

#include "device_ops.h"
#include "vendor_call.h"

using hiksim::DeviceOps;
using hiksim::vendorCall;
using hiksim::World;

namespace {

// Talk channels: the analog channels by their numbers, the IP channels from
// the first talk channel on.
bool isTalkChannel(const hiksim::SimDevice& d, uint32_t channel) {
    // Working in int64_t keeps a channel near UINT32_MAX and the sums of first channel and count
    // from wrapping. For example, analog channels from 1 with 4 of them give 1 to 4, and talk
    // channels from 1 with 2 IP channels give 1 to 2, so the two ranges may overlap.
    const int64_t c = channel;
    const bool analog = c >= d.firstAnalogChannel && c < int64_t(d.firstAnalogChannel) + d.analogChannels;
    const bool digital = c >= d.firstTalkChannel && c < int64_t(d.firstTalkChannel) + d.ipChannels;
    return analog || digital;
}

}  // namespace

extern "C" {

// user is never used and the callback only shows up in the argument text; no voice data is
// delivered.
HCNET_API int32_t NET_DVR_StartVoiceCom_V30(int32_t userId, uint32_t channel, int32_t needEncodedData,
                                            HcVoiceDataCallback callback, void* user) {
    (void)user;
    const std::string args = std::to_string(userId) + ", " + std::to_string(channel) + ", " +
                             std::to_string(needEncodedData) + (callback != nullptr ? ", callback" : ", NULL");
    return vendorCall("NET_DVR_StartVoiceCom_V30", args, 0, -1, [=](int32_t& handle) {
        auto device = World::get().deviceOfUser(userId);
        if (!device) {
            return uint32_t(HC_ERR_NO_SUCH_USER_ID);
        }
        // Talk calls check channels with isTalkChannel, not with SimDevice::hasChannel, so the IP
        // channels count from firstTalkChannel here rather than firstDigitalChannel.
        if (!isTalkChannel(*device, channel)) {
            return uint32_t(HC_ERR_CHANNEL);
        }
        // The talk handle comes from openTalk; the channel fits int32_t because isTalkChannel only
        // accepts values below 255 plus 65535 plus 255.
        handle = DeviceOps::get().openTalk(device->key(), int32_t(channel));
        return uint32_t(HC_ERR_NONE);
    });
}

HCNET_API int32_t NET_DVR_StopVoiceCom(int32_t talkHandle) {
    return vendorCall("NET_DVR_StopVoiceCom", std::to_string(talkHandle), 1, 0, [=](int32_t&) {
        // closeTalk's false, for an unknown or already closed handle, becomes HC_ERR_PARAMETER.
        return DeviceOps::get().closeTalk(talkHandle) ? uint32_t(HC_ERR_NONE) : uint32_t(HC_ERR_PARAMETER);
    });
}

}  // extern "C"
