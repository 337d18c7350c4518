#include "ovsms_video_dev_sdk.h"

#include "kel_sdk_chan.h"
#include "sms_monitor.h"
#include "sms_playback.h"
#include "sms_rcd_search.h"
#include "sms_real_play.h"

namespace sms {

void FillOvSmsVideoDevSDK(VideoDevSDK* sdk) {
    // the server relays no vendor-format stream to a callback and has no
    // pan-tilt-zoom channel, but answers the slots without an error
    sdk->GetLiveChan = [](OV::ChanOpt*) { return boost::shared_ptr<OV::LiveChan>(); };
    sdk->GetLiveSubChan = [](OV::ChanOpt*) { return boost::shared_ptr<OV::LiveChan>(); };
    sdk->GetLiveH264Chan = [](OV::ChanOpt* opt) -> boost::shared_ptr<OV::LiveChan> { return KelSdkChan::Open(opt, 0); };
    sdk->GetLiveH264SubChan = [](OV::ChanOpt* opt) -> boost::shared_ptr<OV::LiveChan> {
        return KelSdkChan::Open(opt, 1);
    };
    sdk->GetPtzChan = [](OV::ChanOpt*) { return boost::shared_ptr<OV::PtzChan>(); };
    sdk->EnumHostChan = [](OV::HostOpt*, NodeCallback) -> int32_t { return 0; };
    sdk->QueryRcd = [](OV::QueryRcdOpt*) -> int32_t { return -1; };
    sdk->RealPlay = &SmsRealPlay;
    sdk->FindFile = &SmsFindFile;
    sdk->PlayBackByTime = &SmsPlayBackByTime;
    sdk->RealStream = &SmsRealStream;
    sdk->GetDB = &SmsGetDB;
}

void FillOvSmsVideoDevSDK2(VideoDevSDK* sdk) {
    sdk->RealPlay = &OvaRealPlay;
    sdk->FindFile = &OvaFindFile;
    sdk->PlayBackByTime = &OvaPlayBackByTime;
}

}  // namespace sms
