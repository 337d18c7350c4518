/*
 * Drives a recorder playback of a time range into a window. PlayBackByTime checks the channel and
 * dates, logs in, opens and starts the playback, then binds the PlayBack record's members to one
 * shared PlayBackHD. Control maps the host's command numbers onto vendor controls, position
 * queries and seeks. Every member that uses the handle holds handleMutex_ shared. Seek opens a new
 * playback first, then swaps the handle under the exclusive lock, then stops the old one. The
 * destructor stops whichever handle is current at the end.
 */
#include "hik_playback.h"

#include <algorithm>
#include <mutex>

#include <boost/make_shared.hpp>

#include <hcnetsdk/hcnet_sdk.h>

#include <ov/pluginkit/channel_number.h>

#include "hik_error_text.h"
#include "hik_login.h"
#include "hik_rcd_chan.h"
#include "rcd_time.h"

namespace hik {
namespace {

// Every control here passes no input or output buffer.
bool PlayControl(int32_t handle, uint32_t command) {
    return NET_DVR_PlayBackControl_V40(handle, command, nullptr, 0, nullptr, nullptr) != 0;
}

}  // namespace

PlayBackHD::PlayBackHD(int64_t begin, int64_t end, OV::WindowHandle window, int32_t handle,
                       boost::shared_ptr<LoginHD> login, int32_t channel)
    : begin_(begin), end_(end), window_(window), login_(login), channel_(channel), handle_(handle) {}

PlayBackHD::~PlayBackHD() {
    // Stops only the current handle; handles replaced earlier were stopped by Seek.
    NET_DVR_StopPlayBack(handle_);
}

int32_t PlayBackHD::VendorControl(uint32_t command, int32_t refused) {
    // The shared lock keeps a Seek from swapping or stopping this handle mid-call.
    std::shared_lock<std::shared_mutex> lock(handleMutex_);
    return PlayControl(handle_, command) ? OV::OVSMS_OK : refused;
}

int32_t PlayBackHD::RaisingControl(uint32_t command, int32_t refused) {
    std::shared_lock<std::shared_mutex> lock(handleMutex_);
    if (PlayControl(handle_, command)) {
        return OV::OVSMS_OK;
    }
    RaiseLastHikError();
    return refused;
}

int32_t PlayBackHD::Control(OvSmsPlayBackControlOpt* opt) {
    if (opt == nullptr) {
        return OV::OVSMS_CONTROL_REFUSED;
    }
    // 0 pause, 1 resume, 2 fast, 3 slow, 4 normal, 5 position, 6 seek, 7 one frame; any other
    // number is refused.
    switch (opt->command) {
        case 0:
            return VendorControl(HC_PLAY_PAUSE, OV::OVSMS_CONTROL_REFUSED);
        case 1:
            return VendorControl(HC_PLAY_RESUME, OV::OVSMS_CONTROL_REFUSED);
        case 2:
            return VendorControl(HC_PLAY_FAST, OV::OVSMS_CONTROL_REFUSED);
        case 3:
            return VendorControl(HC_PLAY_SLOW, OV::OVSMS_CONTROL_REFUSED);
        case 4:
            return VendorControl(HC_PLAY_NORMAL, OV::OVSMS_CONTROL_REFUSED);
        case 5:
            return Position(opt);
        case 6:
            return Seek(opt);
        case 7:
            return VendorControl(HC_PLAY_FRAME, OV::OVSMS_CONTROL_REFUSED);
        default:
            return OV::OVSMS_CONTROL_REFUSED;
    }
}

int32_t PlayBackHD::Position(OvSmsPlayBackControlOpt* opt) {
    HcTime shownTime;
    {
        std::shared_lock<std::shared_mutex> lock(handleMutex_);
        if (!NET_DVR_GetPlayBackOsdTime(handle_, &shownTime)) {
            RaiseLastHikError();
            return OV::OVSMS_CONTROL_REFUSED;
        }
    }
    // Position is the shown time's share of the range, e.g. begin 1000, end 1600, shown 1300:
    // 300*100/600 = 50.
    const int64_t shown = ToSeconds(shownTime);
    const int64_t length = end_ - begin_;
    // an empty range is over as soon as it starts; dividing by its length
    // would end the process instead
    if (length <= 0) {
        opt->value = 100;
        return OV::OVSMS_OK;
    }
    opt->value = int32_t((shown - begin_) * 100 / length);
    return OV::OVSMS_OK;
}

int32_t PlayBackHD::Seek(const OvSmsPlayBackControlOpt* opt) {
    // a share beyond the range names no place to play from
    const int64_t percent = std::min<int64_t>(100, std::max<int64_t>(0, opt->value));
    // E.g. begin 1000, end 1600 and 25 percent play from 1150 to the end.
    const int64_t from = begin_ + (end_ - begin_) * percent / 100;
    const HcPlayCond cond = PlayCondition(channel_, FromSeconds(from), FromSeconds(end_), window_);
    // The new playback opens while the old one still runs, so a refusal leaves the old one playing
    // untouched.
    const int32_t fresh = NET_DVR_PlayBackByTime_V40(login_->userId(), &cond);
    if (fresh == -1) {
        // a refusal without a code is a refusal all the same
        RaiseLastHikError();
        return OV::OVSMS_PLAYBACK_REFUSED;
    }
    int32_t old = -1;
    {
        // The exclusive lock waits until no member is still using the old handle.
        std::unique_lock<std::shared_mutex> lock(handleMutex_);
        old = handle_;
        handle_ = fresh;
    }
    // The old playback is stopped outside the lock, so members wait only for the swap.
    NET_DVR_StopPlayBack(old);
    // handle_ is read again under a shared lock and may by now belong to a later seek.
    std::shared_lock<std::shared_mutex> lock(handleMutex_);
    if (!PlayControl(handle_, HC_PLAY_START)) {
        // the new playback replaced the old one but shows nothing: a host
        // must learn that its playback stands still
        RaiseLastHikError();
        return OV::OVSMS_PLAYBACK_REFUSED;
    }
    return OV::OVSMS_OK;
}

int32_t PlayBackHD::Capture(OvSmsCaptureOpt* opt) {
    std::shared_lock<std::shared_mutex> lock(handleMutex_);
    // A null opt sends a null path to the vendor.
    if (NET_DVR_PlayBackCaptureFile(handle_, opt != nullptr ? opt->path : nullptr)) {
        return OV::OVSMS_OK;
    }
    RaiseLastHikError();
    return OV::OVSMS_NOT_CAPTURED;
}

int32_t PlayBackHD::PlaySound() {
    return RaisingControl(HC_PLAY_START_AUDIO, OV::OVSMS_SOUND_NOT_ON);
}

int32_t PlayBackHD::StopSound() {
    return RaisingControl(HC_PLAY_STOP_AUDIO, OV::OVSMS_SOUND_NOT_OFF);
}

int32_t PlayBackHD::GetOsdTime(OvSmsOsdTime* osd) {
    HcTime shown;
    std::shared_lock<std::shared_mutex> lock(handleMutex_);
    // A null osd or a vendor failure returns OVSMS_FAILED without raising, unlike Position.
    if (osd == nullptr || !NET_DVR_GetPlayBackOsdTime(handle_, &shown)) {
        return OV::OVSMS_FAILED;
    }
    osd->time = hik::ToDevTime(shown);
    return OV::OVSMS_OK;
}

int32_t PlayBackByTime(OvSmsPlayBackByTimeOpt* opt, PlayBack& record) {
    int32_t channel = 0;
    // A bad channel text refuses before any login is tried.
    if (opt == nullptr || !OV::pluginkit::ChannelNumber(opt->chan, &channel)) {
        return OV::OVSMS_PLAYBACK_REFUSED;
    }
    // judged before the recorder is asked, so a rejected date leaves no
    // playback running behind the exception
    const int64_t begin = ToSeconds(opt->start);
    const int64_t end = ToSeconds(opt->end);
    boost::shared_ptr<LoginHD> login = HikLogin(opt->addr, opt->user, opt->passw);
    if (!login) {
        return OV::OVSMS_NO_LOGIN;
    }
    const HcPlayCond cond = PlayCondition(channel, opt->start, opt->end, opt->wnd);
    const int32_t handle = NET_DVR_PlayBackByTime_V40(login->userId(), &cond);
    if (handle == -1) {
        RaiseLastHikError();
        return OV::OVSMS_PLAYBACK_REFUSED;
    }
    // from here a failure stops the playback as the handle is released
    const boost::shared_ptr<PlayBackHD> play =
        boost::make_shared<PlayBackHD>(begin, end, opt->wnd, handle, login, channel);
    // `play` already owns the handle, so returning here destroys it and its destructor stops the
    // playback.
    if (!PlayControl(handle, HC_PLAY_START)) {
        RaiseLastHikError();
        return OV::OVSMS_PLAYBACK_REFUSED;
    }
    // Each member holds `play`, keeping the playback alive as long as the record does.
    record.Control = [play](OvSmsPlayBackControlOpt* o) { return play->Control(o); };
    record.Capture = [play](OvSmsCaptureOpt* o) { return play->Capture(o); };
    record.PlaySound = [play] { return play->PlaySound(); };
    record.StopSound = [play] { return play->StopSound(); };
    record.GetOsdTime = [play](OvSmsOsdTime* o) { return play->GetOsdTime(o); };
    return OV::OVSMS_OK;
}

}  // namespace hik
