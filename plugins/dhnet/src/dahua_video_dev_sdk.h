#pragma once

#include <ov/pluginkit/library_use.h>
#include <ov/videodevsdk.h>

namespace dahua {

const char* const kDeviceType = "dahua";

// Fills the record of the "dahua" key. Slots of operations this plug-in does
// not offer (yet) stay empty.
void FillDahuaVideoDevSDK(VideoDevSDK* sdk);

// The maker the plug-in's provider hands to the core.
struct DahuaVideoDevSDK : VideoDevSDKMaker {
    DahuaVideoDevSDK() {
        name = kDeviceType;
        fill = &FillDahuaVideoDevSDK;
    }
};

// Starts the vendor library with a handler for logins coming back, and
// cleans it up.
struct DhNetLibrary {
    static void Start();
    static void Stop();
};

// Starts the vendor library when the first instance comes to life in this
// plug-in file and cleans it up when the last one goes: the plug-in file
// holds one for as long as it is loaded.
typedef OV::pluginkit::LibraryUse<DhNetLibrary> SdkUse;

}  // namespace dahua
