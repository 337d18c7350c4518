#pragma once

#include <boost/shared_ptr.hpp>

#include <ov/contracts.h>
#include <ov/videodevsdk.h>

namespace rtsp {

// The device-type key of standard IP cameras, reached over RTSP.
extern const char* const kRtspType;

// The maker of the "rtsp" record: the four live-channel slots. The frames are
// H.264 on every slot, decoded by whichever plug-in decodes stream type 0.
struct RtspVideoDevSDK : VideoDevSDKMaker {
    RtspVideoDevSDK();
};

void FillRtspVideoDevSDK(VideoDevSDK* sdk);

// Slots 0 and 2 (the channel's main path) and 1 and 3 (its sub path).
boost::shared_ptr<OV::LiveChan> OpenMainChan(OV::ChanOpt* opt);
boost::shared_ptr<OV::LiveChan> OpenSubChan(OV::ChanOpt* opt);

}  // namespace rtsp
