/*
 * Plays a recorder channel live into a window. RealPlay logs in for the channel, opens the preview
 * and binds each RealChan member to one shared RealPlayHD, whose destructor stops the preview. PTZ
 * goes through the preview handle with a speed, or as a preset jump or store. Capture, recording
 * and sound also use that handle.
 */
#include "hik_real_play.h"

#include <cstring>

#include <boost/bind/bind.hpp>

#include <hcnetsdk/hcnet_sdk_ops.h>

#include "channel_login.h"
#include "hik_results.h"

namespace hik {

namespace {

const int32_t kPtzGotoPreset = 13;
const int32_t kPtzSetPreset = 14;

}  // namespace

RealPlayHD::~RealPlayHD() {
    NET_DVR_StopRealPlay(handle_);
}

bool VendorSpeedPtzCommand(int32_t command, uint32_t& vendorCommand) {
    // 0 to 7 are the eight directions of the head's own table, 8 turns
    // automatically; 11 zooms in here, unlike the head channel's 11
    static const uint32_t kDirections[] = {HC_PTZ_PAN_RIGHT, HC_PTZ_UP_RIGHT,   HC_PTZ_TILT_UP,
                                           HC_PTZ_UP_LEFT,   HC_PTZ_PAN_LEFT,   HC_PTZ_DOWN_LEFT,
                                           HC_PTZ_TILT_DOWN, HC_PTZ_DOWN_RIGHT, HC_PTZ_PAN_AUTO};
    // Commands 0 to 8 index the table, e.g. 4 gives HC_PTZ_PAN_LEFT.
    if (command >= 0 && command <= 8) {
        vendorCommand = kDirections[command];
        return true;
    }
    if (command == 11) {
        vendorCommand = HC_PTZ_ZOOM_IN;
        return true;
    }
    if (command == 12) {
        vendorCommand = HC_PTZ_FOCUS_NEAR;
        return true;
    }
    return false;
}

int32_t RealPlayHD::Ptz(OvSmsPtzOpt* opt) {
    if (opt == nullptr) {
        return 0;
    }
    // A param of 0 stops the move; any other value starts it, with param as the speed.
    const uint32_t stop = opt->param == 0 ? 1 : 0;
    uint32_t vendorCommand = 0;
    // the vendor's answer is not reported: a head that missed one step of a
    // steering stream gets the next
    if (VendorSpeedPtzCommand(opt->command, vendorCommand)) {
        NET_DVR_PTZControlWithSpeed(handle_, vendorCommand, stop, uint32_t(opt->param));
    } else if (opt->command == kPtzGotoPreset) {
        NET_DVR_PTZPreset(handle_, HC_PRESET_GOTO, uint32_t(opt->param));
    } else if (opt->command == kPtzSetPreset) {
        NET_DVR_PTZPreset(handle_, HC_PRESET_SET, uint32_t(opt->param));
    }
    // Unknown commands and vendor refusals alike return 0.
    return 0;
}

int32_t RealPlayHD::Capture(OvSmsCaptureOpt* opt) {
    NET_DVR_SetCapturePictureMode(1);
    if (opt != nullptr && NET_DVR_CapturePicture(handle_, opt->path)) {
        return 0;
    }
    // A null opt or a vendor refusal both give kResultNotCaptured.
    return kResultNotCaptured;
}

int32_t RealPlayHD::SaveRealData(OvSmsSaveRealDataOpt* opt) {
    if (opt != nullptr && NET_DVR_SaveRealData(handle_, opt->path)) {
        return 0;
    }
    return VendorFailure(kResultNotRecording);
}

int32_t RealPlayHD::StopSaveRealData() {
    NET_DVR_StopSaveRealData(handle_);
    return 0;
}

int32_t RealPlayHD::PlaySound() {
    // a failure must read as one: callers test for a negative result
    return NET_DVR_OpenSoundShare(handle_) ? 0 : -1;
}

int32_t RealPlayHD::StopSound() {
    return NET_DVR_CloseSoundShare(handle_) ? 0 : -1;
}

int32_t RealPlay(OvSmsRealPlayOpt* opt, RealChan& chan) {
    if (opt == nullptr) {
        return -1;
    }
    const ChannelLogin l = LoginForChannel(opt->addr, opt->user, opt->passw, opt->chan);
    if (!l.login) {
        return l.failure;
    }
    HcPreviewInfo preview;
    std::memset(&preview, 0, sizeof preview);
    preview.channel = l.channel;
    // Stream 1 asks for stream type 1; any other value asks for 0.
    preview.streamType = opt->stream == 1 ? 1 : 0;
    preview.linkMode = 0;
    preview.window = uintptr_t(opt->wnd);
    preview.blocked = 1;
    preview.displayBufferCount = 1;
    const int32_t handle = NET_DVR_RealPlay_V40(l.login->userId(), &preview, nullptr, nullptr);
    // A refused preview returns before any RealPlayHD exists, so no handle is left to stop.
    if (handle == HC_INVALID_HANDLE) {
        return VendorFailure(kResultLivePlayRefused);
    }
    boost::shared_ptr<RealPlayHD> play(new RealPlayHD(handle, l.login));
    using boost::placeholders::_1;
    // Close does nothing itself; the preview stops once every member holding `play` is released.
    chan.Close = [play]() { return 0; };
    chan.Ptz = boost::bind(&RealPlayHD::Ptz, play, _1);
    chan.Capture = boost::bind(&RealPlayHD::Capture, play, _1);
    chan.SaveRealData = boost::bind(&RealPlayHD::SaveRealData, play, _1);
    chan.StopSaveRealData = boost::bind(&RealPlayHD::StopSaveRealData, play);
    chan.PlaySound = boost::bind(&RealPlayHD::PlaySound, play);
    chan.StopSound = boost::bind(&RealPlayHD::StopSound, play);
    return 0;
}

}  // namespace hik
