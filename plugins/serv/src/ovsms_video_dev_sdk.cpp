/*
 * Fills the two device records of the management server. The "ovsms" record gets its H.264 live
 * channels from KelSdkChan, stubs for the slots the server lacks, and the server's play, search,
 * stream-monitor and database entries. The "ova" record gets only the three operations that
 * address a device described in JSON.
 */
#include "ovsms_video_dev_sdk.h"

#include "kel_sdk_chan.h"
#include "sms_monitor.h"
#include "sms_playback.h"
#include "sms_rcd_search.h"
#include "sms_real_play.h"

namespace sms {

namespace {

// The server relays no vendor-format stream to a callback and has no
// pan-tilt-zoom channel, but answers those slots without an error.
boost::shared_ptr<OV::LiveChan> NoLiveChan(OV::ChanOpt*) {
    return boost::shared_ptr<OV::LiveChan>();
}

// Stream number 0 is the server's H.264 main mode and 1 its sub mode; KelSdkChan passes the number
// to the server unchanged.
boost::shared_ptr<OV::LiveChan> H264Chan(OV::ChanOpt* opt) {
    return KelSdkChan::Open(opt, 0);
}

boost::shared_ptr<OV::LiveChan> H264SubChan(OV::ChanOpt* opt) {
    return KelSdkChan::Open(opt, 1);
}

boost::shared_ptr<OV::PtzChan> NoPtzChan(OV::ChanOpt*) {
    return boost::shared_ptr<OV::PtzChan>();
}

// The callback is never called, so enumeration reports success with no channels.
int32_t NoHostChans(OV::HostOpt*, NodeCallback) {
    return 0;
}

// Unlike the other stubs, this one reports a failure.
int32_t NoRecordChannels(OV::QueryRcdOpt*) {
    return -1;
}

}  // namespace

void FillOvSmsVideoDevSDK(VideoDevSDK* sdk) {
    sdk->GetLiveChan = &NoLiveChan;
    sdk->GetLiveSubChan = &NoLiveChan;
    sdk->GetLiveH264Chan = &H264Chan;
    sdk->GetLiveH264SubChan = &H264SubChan;
    sdk->GetPtzChan = &NoPtzChan;
    sdk->EnumHostChan = &NoHostChans;
    sdk->QueryRcd = &NoRecordChannels;
    sdk->RealPlay = &SmsRealPlay;
    sdk->FindFile = &SmsFindFile;
    sdk->PlayBackByTime = &SmsPlayBackByTime;
    sdk->RealStream = &SmsRealStream;
    sdk->GetDB = &SmsGetDB;
}

// Only these three slots are set, so every other slot of the "ova" record stays as the record had
// it.
void FillOvSmsVideoDevSDK2(VideoDevSDK* sdk) {
    sdk->RealPlay = &OvaRealPlay;
    sdk->FindFile = &OvaFindFile;
    sdk->PlayBackByTime = &OvaPlayBackByTime;
}

}  // namespace sms
