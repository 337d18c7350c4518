/*
 * Opens a live stream that is decoded into a window and binds the members of a RealChan record to
 * it. DisplayedStreamMode turns the requested stream into the server's mode. SmsRealPlay and
 * OvaRealPlay differ in how they name the channel, and each supplies a PTZ sender that names it
 * the same way. The stream handle goes into a RealPlayHD that also holds the login. Every bound
 * closure captures that wrapper, so capture, recording and sound calls all reach the same stream
 * handle.
 */
#include "sms_real_play.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <ov/servclient.h>

#include "ova_target.h"
#include "sms_handles.h"

namespace sms {
namespace {

// Binds the members of `chan` to the stream; `ptz` sends one command to the
// stream's channel.
void bindRealChan(const boost::shared_ptr<RealPlayHD>& play, const boost::function<void(int32_t, int32_t)>& ptz,
                  RealChan& chan) {
    chan.Close = [play]() -> int32_t { return 0; };
    // A null option sends nothing. The result is always 0, whatever the sender does.
    chan.Ptz = [play, ptz](OvSmsPtzOpt* opt) -> int32_t {
        if (opt != nullptr) {
            ptz(opt->command, opt->param);
        }
        return 0;
    };
    chan.Capture = [play](OvSmsCaptureOpt* opt) -> int32_t {
        // When opt is null, the && below stops before KelSms_CapturePicture runs, so the null path
        // is never sent. Any failure becomes OVSMS_NOT_CAPTURED.
        KelSmsFileOpt file = {play->handle(), opt == nullptr ? nullptr : opt->path};
        return opt != nullptr && KelSms_CapturePicture(&file) == 0 ? 0 : OV::OVSMS_NOT_CAPTURED;
    };
    chan.SaveRealData = [play](OvSmsSaveRealDataOpt* opt) -> int32_t {
        KelSmsFileOpt file = {play->handle(), opt == nullptr ? nullptr : opt->path};
        // The same short-circuit applies here, and any failure becomes OVSMS_NOT_RECORDING.
        return opt != nullptr && KelSms_SaveRealData(&file) == 0 ? 0 : OV::OVSMS_NOT_RECORDING;
    };
    chan.StopSaveRealData = [play]() -> int32_t {
        // The server's result is dropped, so this always reports 0.
        KelSms_StopSaveRealData(play->handle());
        return 0;
    };
    // Both sound calls pass the server interface's result through.
    chan.PlaySound = [play]() -> int32_t { return KelSms_PlaySound(play->handle()); };
    chan.StopSound = [play]() -> int32_t { return KelSms_StopSound(play->handle()); };
}

}  // namespace

int32_t DisplayedStreamMode(int32_t stream) {
    // For example, stream 1 gives 3, while 0 or 2 give 2.
    return stream == 1 ? 3 : 2;
}

int32_t SmsRealPlay(OvSmsRealPlayOpt* opt, RealChan& chan) {
    const boost::shared_ptr<LoginHD> login = Login(opt->addr, opt->user, opt->passw);
    if (!login) {
        return OV::OVSMS_NO_LOGIN;
    }
    // A null chan becomes an empty id. The PTZ closure below keeps its own copy of this string, so
    // that copy stays valid after the call returns.
    const std::string id = opt->chan == nullptr ? std::string() : std::string(opt->chan);
    KelSmsRealPlayByIdOpt play = {login->handle(), id.c_str(), DisplayedStreamMode(opt->stream), opt->wnd};
    int32_t handle = -1;
    if (KelSms_PlayrealstreamByID(&play, &handle) != 0) {
        return OV::OVSMS_LIVE_REFUSED;
    }
    // The wrapper holds the login alongside the stream handle.
    const boost::shared_ptr<RealPlayHD> hd(new RealPlayHD(handle, login));
    // The PTZ sender captures only the login number, not the wrapper, and sends each command
    // through that login.
    const int32_t loginHandle = login->handle();
    bindRealChan(
        hd,
        [loginHandle, id](int32_t command, int32_t param) {
            KelSmsPtzByIdOpt ptz = {loginHandle, id.c_str(), command, param};
            KelSms_PTZCtrol_ByID(&ptz);
        },
        chan);
    return 0;
}

int32_t OvaRealPlay(OvSmsRealPlayOpt* opt, RealChan& chan) {
    OvaTarget target;
    if (const int32_t opened = OpenOvaTarget(opt->addr, opt->user, opt->passw, opt->chan, target)) {
        return opened;
    }
    const boost::shared_ptr<const OvaChanDesc>& desc = target.desc;
    const boost::shared_ptr<LoginHD>& login = target.login;
    KelSmsRealPlayOpt play = {login->handle(),
                              desc->type.c_str(),
                              desc->addr.c_str(),
                              desc->user.c_str(),
                              desc->passw.c_str(),
                              desc->id.c_str(),
                              DisplayedStreamMode(opt->stream),
                              opt->wnd};
    int32_t handle = -1;
    if (KelSms_Playrealstream(&play, &handle) != 0) {
        return OV::OVSMS_LIVE_REFUSED;
    }
    const boost::shared_ptr<RealPlayHD> hd(new RealPlayHD(handle, login));
    const int32_t loginHandle = login->handle();
    bindRealChan(
        hd,
        [loginHandle, desc](int32_t command, int32_t param) {
            KelSmsPtzOpt ptz = {loginHandle,
                                desc->type.c_str(),
                                desc->addr.c_str(),
                                desc->user.c_str(),
                                desc->passw.c_str(),
                                desc->id.c_str(),
                                command,
                                param};
            KelSms_PTZCtrol_Other(&ptz);
        },
        chan);
    return 0;
}

}  // namespace sms
