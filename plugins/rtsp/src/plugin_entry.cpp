// rtspbridge.ovn: offers the "rtsp" device type to the device layer.

#include <ov/plugin_entry.h>
#include <ov/videodevsdk.h>

#include "rtsp_video_dev_sdk.h"

namespace rtsp {
namespace {

class RtspVideoDevSDKProvider : public OV::VideoDevSDKMakerProvider {
public:
    boost::shared_ptr<VideoDevSDKMaker> create() override {
        return boost::shared_ptr<VideoDevSDKMaker>(new RtspVideoDevSDK());
    }
};

bool Connect(plugin::Host& host) {
    host.add(new RtspVideoDevSDKProvider());
    return true;
}

}  // namespace
}  // namespace rtsp

OV_PLUGIN_CONNECT(rtsp::Connect)
