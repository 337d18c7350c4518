/*
 * Fills the "hik" device record with this plug-in's operations and starts the vendor library. Each
 * slot is a free function or a bound maker, so the record holds no state of its own.
 */
#include "hik_video_dev_sdk.h"

#include <boost/bind/bind.hpp>

#include <hcnetsdk/hcnet_sdk.h>

#include "enum_host_chan.h"
#include "hik_channel_config.h"
#include "hik_decoder_device.h"
#include "hik_download.h"
#include "hik_live_chan.h"
#include "hik_live_play_dec.h"
#include "hik_play_file.h"
#include "hik_playback.h"
#include "hik_ptz_chan.h"
#include "hik_rcd_chan.h"
#include "hik_rcd_dec.h"
#include "hik_rcd_search.h"
#include "hik_real_play.h"
#include "hik_server_ops.h"

namespace hik {

void FillHikVideoDevSDK(VideoDevSDK* sdk) {
    using boost::placeholders::_1;
    // The bound arguments pick the stream, 0 for main and 1 for sub. The flag is true for the
    // plain live slots and false for the H.264 ones.
    sdk->GetLiveChan = boost::bind(&MakeLiveChan, _1, 0, true);
    sdk->GetLiveSubChan = boost::bind(&MakeLiveChan, _1, 1, true);
    sdk->GetLiveH264Chan = boost::bind(&MakeLiveChan, _1, 0, false);
    sdk->GetLiveH264SubChan = boost::bind(&MakeLiveChan, _1, 1, false);
    sdk->GetPtzChan = &MakePtzChan;
    sdk->EnumHostChan = &EnumHostChan;
    sdk->QueryRcd = &QueryRcd;
    sdk->GetRcdChan = &MakeRcdChan;
    sdk->RealPlay = &RealPlay;
    sdk->FindFile = &FindFile;
    sdk->SetTime = &SetTime;
    sdk->FindChan = &FindChan;
    sdk->Talk = &Talk;
    sdk->StartDynamicDec = &StartDynamicDec;
    sdk->StopDynamicDec = &StopDynamicDec;
    sdk->SetLoopDec = &SetLoopDec;
    sdk->EnableLoopDec = &EnableLoopDec;
    sdk->DisableLoopDec = &DisableLoopDec;
    sdk->SetOsd = &SetOsd;
    sdk->GetOsd = &GetOsd;
    sdk->GetRcdPlan = &GetRcdPlan;
    sdk->SetRcdPlan = &SetRcdPlan;
    sdk->GetDecChans = &GetDecChans;
    sdk->PlayBackByTime = &PlayBackByTime;
    sdk->DownloadByTime = &DownloadByTime;
    sdk->PlayFile = &PlayLocalFile;
    sdk->GetRcdPlayDec = &MakeRcdPlayDec;
    sdk->GetLivePlayDec = &MakeLivePlayDec;
}

void HcNetLibrary::Start() {
    // NET_DVR_Init comes before the audio mode is set, so the mode is applied to the started
    // library.
    NET_DVR_Init();
    NET_DVR_SetAudioMode(HC_AUDIO_MODE_SHARED);
}

}  // namespace hik
