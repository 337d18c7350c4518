// The plug-in file's entry: providers of the "ovsms" and "ova" device records.
#include <ov/devcore.h>
#include <ov/plugin_entry.h>
#include <ov/servclient.h>

#include "ovsms_video_dev_sdk.h"

namespace {

// Loading the file starts the client library (which starts the core once
// more, absorbed by its init count); unloading it at process end cleans the
// library up, which ends that extra count and every handle still open.
struct ClientLibraryUse {
    ClientLibraryUse() { KelSms_Init(1, 0, 0); }
    ~ClientLibraryUse() { KelSms_Cleanup(); }
    ClientLibraryUse(const ClientLibraryUse&) = delete;
    ClientLibraryUse& operator=(const ClientLibraryUse&) = delete;
};

const ClientLibraryUse g_clientLibraryUse;

class OvSmsVideoDevSDKProvider : public OV::VideoDevSDKMakerProvider {
public:
    boost::shared_ptr<VideoDevSDKMaker> create() override {
        return boost::shared_ptr<VideoDevSDKMaker>(new OvSmsVideoDevSDK());
    }
};

class OvSmsVideoDevSDK2Provider : public OV::VideoDevSDKMakerProvider {
public:
    boost::shared_ptr<VideoDevSDKMaker> create() override {
        return boost::shared_ptr<VideoDevSDKMaker>(new OvSmsVideoDevSDK2());
    }
};

bool Connect(plugin::Host& host) {
    host.add(new OvSmsVideoDevSDKProvider());
    host.add(new OvSmsVideoDevSDK2Provider());
    return true;
}

}  // namespace

OV_PLUGIN_CONNECT(Connect)
