/*
 * Opens playback of a recorded time range on the management server, naming the channel either by
 * its server channel id or by a description that OpenOvaTarget resolves, and binds the caller's
 * PlayBack record to the resulting handle. Both entry points copy the option's start and end times
 * into the server interface's record and ask for a playback handle. On success they pass it to
 * bindPlayBack. The Control and GetOsdTime closures share one PlayBackHD, and Control also shares
 * one speed cell, so every copy of the record reaches the same playback.
 */
#include "sms_playback.h"

#include <string>

#include <boost/shared_ptr.hpp>

#include <ov/servclient.h>

#include "ova_target.h"
#include "playback_speed.h"
#include "sms_handles.h"

namespace sms {
namespace {

void bindPlayBack(int32_t handle, PlayBack& playback) {
    // Both closures capture this wrapper, so it stays alive as long as any copy of either closure
    // does.
    const boost::shared_ptr<PlayBackHD> hd(new PlayBackHD(handle));
    // one cell for the record's members; Control calls on one playback come
    // from one thread at a time, so it needs no lock
    const boost::shared_ptr<float> speed(new float(1.0f));
    playback.Control = [hd, speed](OvSmsPlayBackControlOpt* opt) -> int32_t {
        if (opt == nullptr) {
            return OV::OVSMS_FAILED;
        }
        // The cell is passed by reference, so whatever ControlPlaybackSpeed leaves in it is the
        // starting speed for the next Control call. The setter hands the server interface's result
        // back.
        return ControlPlaybackSpeed(*speed, opt->command, [&hd](float next) {
            KelSmsPlayBackSpeed set = {hd->handle(), next};
            return KelSms_PlayBackSetSpeed(&set);
        });
    };
    playback.GetOsdTime = [hd](OvSmsOsdTime* osd) -> int32_t {
        KelSmsPlayBackTime time = {hd->handle(), 0, 0, 0, 0, 0, 0};
        // A null osd short-circuits before the server call. The server writes its outputs only on
        // success, so on failure the caller's osd is left untouched.
        if (osd == nullptr || KelSms_PlayBackGetOsdTime(&time) != 0) {
            return OV::OVSMS_FAILED;
        }
        osd->time = OV::DevTime{time.year, time.month, time.day, time.hour, time.minute, time.second};
        return 0;
    };
}

}  // namespace

int32_t SmsPlayBackByTime(OvSmsPlayBackByTimeOpt* opt, PlayBack& playback) {
    const boost::shared_ptr<LoginHD> login = Login(opt->addr, opt->user, opt->passw);
    if (!login) {
        return OV::OVSMS_NO_LOGIN;
    }
    // A null chan becomes an empty id. The string must outlive the call, because the record only
    // borrows its c_str.
    const std::string id = opt->chan == nullptr ? std::string() : std::string(opt->chan);
    const OV::DevTime& s = opt->start;
    const OV::DevTime& e = opt->end;
    KEL_PLAY_BACK_BY_ID play = {login->handle(), id.c_str(), opt->wnd, s.year, s.month, s.day,    s.hour,  s.minute,
                                s.second,        e.year,     e.month,  e.day,  e.hour,  e.minute, e.second};
    int32_t handle = -1;
    // Any nonzero result, the server's own code included, is reported as OVSMS_PLAYBACK_REFUSED.
    if (KelSms_PlayBack_By_ID(&play, &handle) != 0) {
        return OV::OVSMS_PLAYBACK_REFUSED;
    }
    // Binding only on success leaves the caller's record as it was after any failure.
    bindPlayBack(handle, playback);
    return 0;
}

int32_t OvaPlayBackByTime(OvSmsPlayBackByTimeOpt* opt, PlayBack& playback) {
    OvaTarget target;
    // A nonzero result from OpenOvaTarget is returned unchanged.
    if (const int32_t opened = OpenOvaTarget(opt->addr, opt->user, opt->passw, opt->chan, target)) {
        return opened;
    }
    // target owns the description and the login, so these references are valid for the rest of the
    // call.
    const boost::shared_ptr<const OvaChanDesc>& desc = target.desc;
    const boost::shared_ptr<LoginHD>& login = target.login;
    const OV::DevTime& s = opt->start;
    const OV::DevTime& e = opt->end;
    KEL_PLAY_BACK_BY_ALL play = {login->handle(),
                                 desc->type.c_str(),
                                 desc->addr.c_str(),
                                 desc->user.c_str(),
                                 desc->passw.c_str(),
                                 desc->id.c_str(),
                                 opt->wnd,
                                 s.year,
                                 s.month,
                                 s.day,
                                 s.hour,
                                 s.minute,
                                 s.second,
                                 e.year,
                                 e.month,
                                 e.day,
                                 e.hour,
                                 e.minute,
                                 e.second};
    int32_t handle = -1;
    if (KelSms_PlayBack(&play, &handle) != 0) {
        return OV::OVSMS_PLAYBACK_REFUSED;
    }
    bindPlayBack(handle, playback);
    return 0;
}

}  // namespace sms
