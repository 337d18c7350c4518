/*
 * Plays a recorded time range of a recorder channel into a window and maps the host's playback
 * commands onto vendor calls. PlayBackByTime resolves the channel and shared login, takes the
 * range's length in seconds and starts the vendor playback. It then wraps the handle in a
 * PlayBackHD that each of the record's callbacks shares, so the last release stops the playback.
 * Control maps a vendor failure straight to a refusal, while capture, sound and the time queries
 * first raise the vendor's error when one is set.
 */
#include "dahua_playback.h"

#include <boost/make_shared.hpp>

#include <dhnetsdk/dhnet_sdk.h>

#include <ov/pluginkit/channel_number.h>

#include "dahua_error_text.h"
#include "dahua_login.h"
#include "dahua_rcd_time.h"

namespace dahua {
namespace {

// The vendor's answer as a control result: 0, or OVSMS_CONTROL_REFUSED.
int32_t ControlResult(int32_t answer) {
    return answer != 0 ? OV::OVSMS_OK : OV::OVSMS_CONTROL_REFUSED;
}

// The vendor's answer as a result: 0, or `refused` after raising the vendor's error.
int32_t RaisingResult(int32_t answer, int32_t refused) {
    if (answer != 0) {
        return OV::OVSMS_OK;
    }
    RaiseLastDahuaError();
    return refused;
}

// An all-zero shown time is reported as 0 percent instead of being converted.
bool AllZero(const DhTime& t) {
    return t.year == 0 && t.month == 0 && t.day == 0 && t.hour == 0 && t.minute == 0 && t.second == 0;
}

}  // namespace

int32_t PlayedPercent(int64_t shownSeconds, int64_t beginSeconds, int64_t endSeconds) {
    // A range of no length, with begin 100 and end 100: shown 100 gives 100 and shown 99 gives 0.
    // This branch also keeps the division below from being by zero.
    if (endSeconds <= beginSeconds) {
        return shownSeconds >= endSeconds ? 100 : 0;
    }
    // With begin 1000, end 1600 and shown 1150, the result is 150*100/600 = 25. A shown time
    // outside the range is not clamped, so the result can fall below 0 or rise above 100.
    return int32_t((shownSeconds - beginSeconds) * 100 / (endSeconds - beginSeconds));
}

PlayBackHD::PlayBackHD(int32_t handle, boost::shared_ptr<LoginHD> login, int64_t totalSeconds)
    : handle_(handle), login_(login), totalSeconds_(totalSeconds) {}

PlayBackHD::~PlayBackHD() {
    // The body runs before login_ is destroyed, so the session is still held while the playback is
    // stopped.
    CLIENT_StopPlayBack(handle_);
}

int32_t PlayBackHD::Control(OvSmsPlayBackControlOpt* opt) {
    if (opt == nullptr) {
        return OV::OVSMS_CONTROL_REFUSED;
    }
    switch (opt->command) {
        // Commands 0 and 1 use the same call, with 1 to pause and 0 to resume.
        case 0:
            return ControlResult(CLIENT_PausePlayBack(handle_, 1));
        case 1:
            return ControlResult(CLIENT_PausePlayBack(handle_, 0));
        case 2:
            return ControlResult(CLIENT_FastPlayBack(handle_));
        case 3:
            return ControlResult(CLIENT_SlowPlayBack(handle_));
        case 4:
            // one step leaves the playback paused; normal speed lets it run again
            CLIENT_StepPlayBack(handle_, 0);
            return ControlResult(CLIENT_NormalPlayBack(handle_));
        case 5:
            return Position(opt);
        case 6: {
            // whole seconds into the range; the byte offset is not used
            const int64_t offset = int64_t(opt->value) * totalSeconds_ / 100;
            return ControlResult(CLIENT_SeekPlayBack(handle_, uint32_t(offset), 0xFFFFFFFFu));
        }
        case 7:
            // This takes a single step and leaves the playback paused, unlike command 4.
            return ControlResult(CLIENT_StepPlayBack(handle_, 0));
        default:
            return OV::OVSMS_UNKNOWN_COMMAND;
    }
}

int32_t PlayBackHD::Position(OvSmsPlayBackControlOpt* opt) {
    DhTime shown = {}, begin = {}, end = {};
    if (!CLIENT_GetPlayBackOsdTime(handle_, &shown, &begin, &end)) {
        RaiseLastDahuaError();
        return OV::OVSMS_CONTROL_REFUSED;
    }
    // the three times are checked as dates before any arithmetic on them
    const int64_t b = ToSeconds(begin);
    const int64_t e = ToSeconds(end);
    // Begin and end were converted above even when this branch is taken, so a bad range still
    // throws.
    if (AllZero(shown)) {
        opt->value = 0;
        return OV::OVSMS_OK;
    }
    // opt is not checked here because Control already refused a null opt.
    opt->value = PlayedPercent(ToSeconds(shown), b, e);
    return OV::OVSMS_OK;
}

int32_t PlayBackHD::Capture(OvSmsCaptureOpt* opt) {
    // A missing option or path is refused without asking the vendor.
    if (opt == nullptr || opt->path == nullptr) {
        return OV::OVSMS_NOT_CAPTURED;
    }
    return RaisingResult(CLIENT_CapturePicture(handle_, opt->path), OV::OVSMS_NOT_CAPTURED);
}

int32_t PlayBackHD::PlaySound() {
    return RaisingResult(CLIENT_OpenSound(handle_), OV::OVSMS_SOUND_NOT_ON);
}

int32_t PlayBackHD::StopSound() {
    // CLIENT_CloseSound takes no handle, so this call is not tied to this playback's handle.
    return RaisingResult(CLIENT_CloseSound(), OV::OVSMS_SOUND_NOT_OFF);
}

int32_t PlayBackHD::GetOsdTime(OvSmsOsdTime* osd) {
    DhTime shown = {}, begin = {}, end = {};
    if (!CLIENT_GetPlayBackOsdTime(handle_, &shown, &begin, &end)) {
        RaiseLastDahuaError();
        return OV::OVSMS_FAILED;
    }
    // A null osd still runs the query, so the result still tells whether the playback answered.
    if (osd != nullptr) {
        osd->time = ToDevTime(shown);
    }
    return OV::OVSMS_OK;
}

int32_t PlayBackByTime(OvSmsPlayBackByTimeOpt* opt, PlayBack& record) {
    int32_t channel = 0;
    if (opt == nullptr || !OV::pluginkit::ChannelNumber(opt->chan, &channel)) {
        return OV::OVSMS_PLAYBACK_REFUSED;
    }
    boost::shared_ptr<LoginHD> login = DahuaLogin(opt->addr, opt->user, opt->passw);
    if (!login) {
        // An empty login is a refusal without an error code; a refusal with one has already thrown
        // inside DahuaLogin.
        return OV::OVSMS_NO_LOGIN;
    }
    // impossible dates throw here, before the recorder is asked
    const int64_t total = ToSeconds(opt->end) - ToSeconds(opt->start);
    const DhTime begin = ToDhTime(opt->start);
    const DhTime end = ToDhTime(opt->end);
    const int32_t handle =
        CLIENT_PlayBackByTime(login->loginId(), channel, &begin, &end, DhWindow(opt->wnd), nullptr, nullptr);
    if (handle == 0) {
        // This refusal returns without consulting the vendor's last error.
        return OV::OVSMS_PLAYBACK_REFUSED;
    }
    // Each lambda holds a copy of this pointer, so the handle and the login live until the host
    // drops every callback.
    const boost::shared_ptr<PlayBackHD> playback = boost::make_shared<PlayBackHD>(handle, login, total);
    record.Control = [playback](OvSmsPlayBackControlOpt* o) { return playback->Control(o); };
    record.Capture = [playback](OvSmsCaptureOpt* o) { return playback->Capture(o); };
    record.PlaySound = [playback] { return playback->PlaySound(); };
    record.StopSound = [playback] { return playback->StopSound(); };
    record.GetOsdTime = [playback](OvSmsOsdTime* o) { return playback->GetOsdTime(o); };
    return OV::OVSMS_OK;
}

}  // namespace dahua
