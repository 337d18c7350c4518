/*
 * Starts a live play that the vendor draws into the option's window and hands the host a record of
 * closures over it. RealPlay checks the channel and login, opens the play and wraps its handle in
 * one RealPlayHD that every closure shares, so the play stops only when the last closure holding
 * it is destroyed. RaisingResult turns the vendor's nonzero-on-success answers into 0 or an
 * operation's own refusal code, raising the vendor's error first.
 */
#include "dahua_real_play.h"

#include <boost/make_shared.hpp>

#include <dhnetsdk/dhnet_sdk.h>

#include <ov/pluginkit/channel_number.h>

#include "dahua_error_text.h"
#include "dahua_login.h"

namespace dahua {
namespace {

const uint32_t kStartWaitMs = 5000;

// 0, or `refused` after raising the vendor's error.
int32_t RaisingResult(int32_t answer, int32_t refused) {
    // Nonzero is success and zero is the refusal: CLIENT_OpenSound returning 0 makes PlaySound
    // return OVSMS_SOUND_NOT_ON.
    if (answer != 0) {
        return OV::OVSMS_OK;
    }
    RaiseLastDahuaError();
    return refused;
}

}  // namespace

bool VendorPtzCode(int32_t command, uint32_t& code) {
    // right, up, left and down; zoom in and out; go to and set a preset
    static const struct {
        int32_t command;
        uint32_t code;
    } kCodes[] = {{0, 3}, {2, 0}, {4, 2}, {6, 1}, {11, 4}, {12, 6}, {13, 10}, {14, 11}};
    // A linear search: command 11 gives code 4, while command 1 matches nothing, returns false and
    // leaves code unchanged.
    for (const auto& c : kCodes) {
        if (c.command == command) {
            code = c.code;
            return true;
        }
    }
    return false;
}

RealPlayHD::RealPlayHD(int32_t handle, boost::shared_ptr<LoginHD> login, int32_t channel)
    : handle_(handle), login_(login), channel_(channel) {}

RealPlayHD::~RealPlayHD() {
    CLIENT_StopRealPlay(handle_);
}

int32_t RealPlayHD::Ptz(OvSmsPtzOpt* opt) {
    uint32_t code = 0;
    // the vendor's answer is not reported: a head that missed one step of a
    // steering stream gets the next
    if (opt != nullptr && VendorPtzCode(opt->command, code)) {
        // The fourth argument is 1 only when param is 0, so param 0 sends (code, 1, 0) and param 5
        // sends (code, 0, 5).
        CLIENT_PTZControl(login_->loginId(), channel_, code, opt->param == 0 ? 1 : 0, opt->param);
    }
    // A null option and an unmapped command also return 0.
    return OV::OVSMS_OK;
}

int32_t RealPlayHD::Capture(OvSmsCaptureOpt* opt) {
    if (opt == nullptr || opt->path == nullptr) {
        return OV::OVSMS_NOT_CAPTURED;
    }
    return RaisingResult(CLIENT_CapturePicture(handle_, opt->path), OV::OVSMS_NOT_CAPTURED);
}

int32_t RealPlayHD::SaveRealData(OvSmsSaveRealDataOpt* opt) {
    if (opt == nullptr || opt->path == nullptr) {
        return OV::OVSMS_NOT_RECORDING;
    }
    return RaisingResult(CLIENT_SaveRealData(handle_, opt->path), OV::OVSMS_NOT_RECORDING);
}

int32_t RealPlayHD::StopSaveRealData() {
    // The vendor's answer is dropped, so stopping always reports 0.
    CLIENT_StopSaveRealData(handle_);
    return OV::OVSMS_OK;
}

int32_t RealPlayHD::PlaySound() {
    return RaisingResult(CLIENT_OpenSound(handle_), OV::OVSMS_SOUND_NOT_ON);
}

int32_t RealPlayHD::StopSound() {
    return RaisingResult(CLIENT_CloseSound(), OV::OVSMS_SOUND_NOT_OFF);
}

int32_t RealPlay(OvSmsRealPlayOpt* opt, RealChan& record) {
    int32_t channel = 0;
    if (opt == nullptr || !OV::pluginkit::ChannelNumber(opt->chan, &channel)) {
        return OV::OVSMS_LIVE_REFUSED;
    }
    boost::shared_ptr<LoginHD> login = DahuaLogin(opt->addr, opt->user, opt->passw);
    if (!login) {
        return OV::OVSMS_NO_LOGIN;
    }
    // Stream 1 asks for the sub stream; any other value, 0 included, asks for the main one.
    const int32_t streamType = opt->stream == 1 ? DH_STREAM_SUB : DH_STREAM_MAIN_WINDOW;
    const int32_t handle = CLIENT_StartRealPlay(login->loginId(), channel, DhWindow(opt->wnd), streamType, nullptr, 0,
                                                nullptr, kStartWaitMs);
    if (handle == 0) {
        RaiseLastDahuaError();
        return OV::OVSMS_LIVE_REFUSED;
    }
    const boost::shared_ptr<RealPlayHD> play = boost::make_shared<RealPlayHD>(handle, login, channel);
    // Close only returns 0; the play lives on while any of these closures still holds it.
    record.Close = [play] { return OV::OVSMS_OK; };
    record.Ptz = [play](OvSmsPtzOpt* o) { return play->Ptz(o); };
    record.Capture = [play](OvSmsCaptureOpt* o) { return play->Capture(o); };
    record.SaveRealData = [play](OvSmsSaveRealDataOpt* o) { return play->SaveRealData(o); };
    record.StopSaveRealData = [play] { return play->StopSaveRealData(); };
    record.PlaySound = [play] { return play->PlaySound(); };
    record.StopSound = [play] { return play->StopSound(); };
    return OV::OVSMS_OK;
}

}  // namespace dahua
