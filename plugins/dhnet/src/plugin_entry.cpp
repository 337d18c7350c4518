// The plug-in file's entry: one provider of "dahua" device records.
#include <ov/devcore.h>

#include "dahua_video_dev_sdk.h"

namespace {

// loading the file starts the vendor library, unloading it cleans it up
const dahua::SdkUse g_sdkUse;

class DahuaVideoDevSDKProvider : public OV::VideoDevSDKMakerProvider {
public:
    boost::shared_ptr<VideoDevSDKMaker> create() override {
        return boost::shared_ptr<VideoDevSDKMaker>(new dahua::DahuaVideoDevSDK());
    }
};

bool Connect(plugin::Host& host) {
    host.add(new DahuaVideoDevSDKProvider());
    return true;
}

}  // namespace

OV_PLUGIN_CONNECT(Connect)
