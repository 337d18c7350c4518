#pragma once

#include <ov/videodevsdk.h>

namespace sms {

const char* const kOvSmsType = "ovsms";  // a channel named by its server channel id
const char* const kOvaType = "ova";      // a device behind the server described in JSON

// Fill the records of the two keys with what the server can serve; every
// other slot stays empty.
void FillOvSmsVideoDevSDK(VideoDevSDK* sdk);
void FillOvSmsVideoDevSDK2(VideoDevSDK* sdk);

}  // namespace sms

// The makers the plug-in's providers hand to the core.
struct OvSmsVideoDevSDK : VideoDevSDKMaker {
    OvSmsVideoDevSDK() {
        name = sms::kOvSmsType;
        fill = &sms::FillOvSmsVideoDevSDK;
    }
};

struct OvSmsVideoDevSDK2 : VideoDevSDKMaker {
    OvSmsVideoDevSDK2() {
        name = sms::kOvaType;
        fill = &sms::FillOvSmsVideoDevSDK2;
    }
};
