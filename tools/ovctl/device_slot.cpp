#include "device_slot.h"

#include <cstdio>

namespace ovctl {

boost::shared_ptr<VideoDevSDK> deviceSdk(const std::string& type) {
    boost::shared_ptr<VideoDevSDK> sdk = ::GetVideoDevSDK(type.c_str());
    if (!sdk) {
        throw OV::ovnexception_imp(-1, "unknown device type \"" + type + "\"");
    }
    return sdk;
}

int report(const char* what, int32_t result) {
    std::printf("%s: device answered %d\n", what, int(result));
    return result == 0 ? 0 : 1;
}

}  // namespace ovctl
