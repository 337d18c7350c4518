/*
 * Fills the host's operation record for this plug-in and starts and stops the vendor library. Each
 * slot is bound to one function from the plug-in's files, and the four live-channel slots share
 * MakeLiveChan, told apart by a stream number and a flag bound after the option. Start initialises
 * the library before installing the reconnect handler; Stop cleans the library up.
 */
#include "dahua_video_dev_sdk.h"

#include <boost/bind/bind.hpp>

#include <dhnetsdk/dhnet_sdk.h>

#include "dahua_download.h"
#include "dahua_live_chan.h"
#include "dahua_live_play_dec.h"
#include "dahua_play_file.h"
#include "dahua_playback.h"
#include "dahua_rcd_chan.h"
#include "dahua_rcd_dec.h"
#include "dahua_rcd_search.h"
#include "dahua_real_play.h"
#include "dahua_server_ops.h"
#include "enum_host_chan.h"

namespace dahua {
namespace {

// The vendor wants a handler for logins coming back; there is nothing to
// do then, as the next operation on a login simply works again.
void OnReconnect(int32_t, const char*, int32_t, void*) {}

// No PTZ channel is offered, so every option gets an empty pointer.
boost::shared_ptr<OV::PtzChan> NoPtzChan(OV::ChanOpt*) {
    return boost::shared_ptr<OV::PtzChan>();
}

}  // namespace

void FillDahuaVideoDevSDK(VideoDevSDK* sdk) {
    using boost::placeholders::_1;
    // The main and sub streams pass 0 and 3; the flag is true for these first two slots and false
    // for the H.264 ones.
    sdk->GetLiveChan = boost::bind(&MakeLiveChan, _1, 0, true);
    sdk->GetLiveSubChan = boost::bind(&MakeLiveChan, _1, 3, true);
    sdk->GetLiveH264Chan = boost::bind(&MakeLiveChan, _1, 0, false);
    sdk->GetLiveH264SubChan = boost::bind(&MakeLiveChan, _1, 3, false);
    sdk->GetPtzChan = &NoPtzChan;
    sdk->EnumHostChan = &EnumHostChan;
    sdk->PlayFile = &PlayLocalFile;
    sdk->GetRcdPlayDec = &MakeRcdPlayDec;
    sdk->GetLivePlayDec = &MakeLivePlayDec;
    sdk->QueryRcd = &QueryRcd;
    sdk->GetRcdChan = &MakeRcdChan;
    sdk->FindFile = &FindFile;
    sdk->PlayBackByTime = &PlayBackByTime;
    sdk->DownloadByTime = &DownloadByTime;
    sdk->RealPlay = &RealPlay;
    sdk->SetTime = &SetTime;
    sdk->FindChan = &FindChan;
    sdk->Talk = &Talk;
    sdk->SetOsd = &SetOsd;
    sdk->GetOsd = &GetOsd;
    sdk->GetRcdPlan = &GetRcdPlan;
    sdk->SetRcdPlan = &SetRcdPlan;
}

void DhNetLibrary::Start() {
    CLIENT_Init(nullptr, nullptr);
    CLIENT_SetAutoReconnect(&OnReconnect, nullptr);
}

void DhNetLibrary::Stop() {
    CLIENT_Cleanup();
}

}  // namespace dahua
