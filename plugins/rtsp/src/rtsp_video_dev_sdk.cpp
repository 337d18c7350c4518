#include "rtsp_video_dev_sdk.h"

#include "rtsp_live_chan.h"

namespace rtsp {

const char* const kRtspType = "rtsp";

RtspVideoDevSDK::RtspVideoDevSDK() {
    name = kRtspType;
    fill = &FillRtspVideoDevSDK;
}

void FillRtspVideoDevSDK(VideoDevSDK* sdk) {
    // a camera sends its video as it is: the plain and the H.264 channels are the same
    sdk->GetLiveChan = &OpenMainChan;
    sdk->GetLiveSubChan = &OpenSubChan;
    sdk->GetLiveH264Chan = &OpenMainChan;
    sdk->GetLiveH264SubChan = &OpenSubChan;
}

boost::shared_ptr<OV::LiveChan> OpenMainChan(OV::ChanOpt* opt) {
    return OpenRtspChan(opt, false);
}

boost::shared_ptr<OV::LiveChan> OpenSubChan(OV::ChanOpt* opt) {
    return OpenRtspChan(opt, true);
}

}  // namespace rtsp
