#pragma once

#include <ov/pluginkit/library_use.h>
#include <ov/videodevsdk.h>

namespace hik {

const char* const kDeviceType = "hik";

// Fills the record of the "hik" key. Slots of operations this plug-in does
// not offer (yet) stay empty.
void FillHikVideoDevSDK(VideoDevSDK* sdk);

// The maker the plug-in's provider hands to the core.
struct HikVideoDevSDK : VideoDevSDKMaker {
    HikVideoDevSDK() {
        name = kDeviceType;
        fill = &FillHikVideoDevSDK;
    }
};

// Starts the vendor library with shared audio. It is never cleaned up: other
// holders in the process may still use it.
struct HcNetLibrary {
    static void Start();
    static void Stop() {}
};

// Starts the vendor library when the first instance comes to life; the
// plug-in file holds one for as long as it is loaded.
typedef OV::pluginkit::LibraryUse<HcNetLibrary> SdkUse;

}  // namespace hik
