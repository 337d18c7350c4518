// localbridge.ovn: offers the "file" device type to the device layer.

#include <ov/plugin_entry.h>
#include <ov/videodevsdk.h>

#include "file_video_dev_sdk.h"

namespace local {
namespace {

class FileVideoDevSDKProvider : public OV::VideoDevSDKMakerProvider {
public:
    boost::shared_ptr<VideoDevSDKMaker> create() override {
        return boost::shared_ptr<VideoDevSDKMaker>(new FileVideoDevSDK());
    }
};

bool Connect(plugin::Host& host) {
    host.add(new FileVideoDevSDKProvider());
    return true;
}

}  // namespace
}  // namespace local

OV_PLUGIN_CONNECT(local::Connect)
