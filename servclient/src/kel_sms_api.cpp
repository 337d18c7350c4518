// The exported functions: find the objects behind the handles, run the
// operation, and turn every failure into an int32.

#include <ov/servclient.h>

#include <string>

#include "handle_registry.h"
#include "kel_requests.h"
#include "kel_sms_lib.h"
#include "live_streams.h"
#include "playbacks.h"

namespace {

using sms::FindDatas;
using sms::HandleRegistry;
using sms::KelSession;

// Nothing leaves an export: not an exception, not a call before the library
// started.
template <class F>
int32_t guarded(F f) noexcept {
    try {
        // A call made before KelSms_Init, or after the last KelSms_Cleanup brought the start count
        // to zero, answers -1 without touching any handle.
        if (!sms::libStarted()) {
            return -1;
        }
        return f();
    } catch (...) {
        return -1;
    }
}

// A null C string becomes an empty string, so callers may leave any text field null. std::string
// cannot be built from a null pointer.
std::string text(const char* s) {
    return s != nullptr ? std::string(s) : std::string();
}

sms::DeviceChannel device(const char* type, const char* addr, const char* user, const char* passw, const char* chan) {
    return sms::DeviceChannel{text(type), text(addr), text(user), text(passw), text(chan)};
}

OV::DevTime devTime(int32_t y, int32_t mo, int32_t d, int32_t h, int32_t mi, int32_t s) {
    return OV::DevTime{y, mo, d, h, mi, s};
}

// Only id is set; byId keeps its default here, while byDevice switches it off.
sms::StreamAddress byId(const char* id) {
    sms::StreamAddress where;
    where.id = text(id);
    return where;
}

sms::StreamAddress byDevice(const char* type, const char* addr, const char* user, const char* passw, const char* chan) {
    sms::StreamAddress where;
    where.byId = false;
    where.dev = device(type, addr, user, passw, chan);
    return where;
}

// Serves both playback option structs, since it reads only the twelve start and end fields by
// name. The address is moved into the request.
template <class Opt>
sms::PlaybackRequest playbackRequest(const Opt& opt, sms::StreamAddress where) {
    return sms::PlaybackRequest{
        std::move(where),
        devTime(opt.startYear, opt.startMonth, opt.startDay, opt.startHour, opt.startMinute, opt.startSecond),
        devTime(opt.endYear, opt.endMonth, opt.endDay, opt.endHour, opt.endMinute, opt.endSecond)};
}

// Null callback or output pointer fails before any session is opened.
int32_t openRaw(int32_t login, const sms::StreamAddress& where, int32_t mode, KelSmsRealDataCallback callback,
                void* user, int32_t* stream) {
    if (callback == nullptr || stream == nullptr) {
        return -1;
    }
    return sms::openRawStream(
        login, where, mode,
        [callback, user](int32_t handle, const sms::KelStream& frame) {
            // The RealData lives on this stack frame, so the pointer the C callback receives is
            // valid only until it returns. handle is the stream handle registered before the
            // request, so even the first frame carries it.
            RealData data{handle, frame.st, frame.data, frame.len, frame.pts, user};
            callback(&data);
        },
        stream);
}

// Shared by capture and save: a null option or path answers -1 before the stream handle is looked
// up.
int32_t fileOp(KelSmsFileOpt* opt, int32_t (*op)(int32_t, const std::string&)) {
    if (opt == nullptr || opt->path == nullptr) {
        return -1;
    }
    return op(opt->stream, opt->path);
}

// 0 only when the registry removed the handle as a T, else -1.
template <class T>
int32_t removeKind(int32_t handle) {
    return HandleRegistry::instance().remove<T>(handle) ? 0 : -1;
}

// A null result set answers -1 and registers nothing. Otherwise its handle is written, for
// KelSms_Find_Next to walk and KelSms_Find_Close to drop.
int32_t registerSearch(const sms::FindDatasPtr& result, int32_t* search) {
    if (!result) {
        return -1;
    }
    *search = HandleRegistry::instance().add(result);
    return 0;
}

// Both searches read the same login and time fields; only what names the
// camera differs.
template <class Opt, class Find>
int32_t findRecords(Opt* opt, int32_t* search, Find find) {
    return guarded([&] {
        if (opt == nullptr || search == nullptr) {
            return -1;
        }
        // Searches run on the login session itself, not on a connection of their own as streams
        // do.
        const sms::KelSessionPtr session = HandleRegistry::instance().find<KelSession>(opt->login);
        if (!session) {
            return -1;
        }
        const auto start =
            devTime(opt->startYear, opt->startMonth, opt->startDay, opt->startHour, opt->startMinute, opt->startSecond);
        const auto end =
            devTime(opt->endYear, opt->endMonth, opt->endDay, opt->endHour, opt->endMinute, opt->endSecond);
        return registerSearch(find(*session, start, end), search);
    });
}

}  // namespace

extern "C" {

// The three arguments are not read. It is not guarded, because it is what makes libStarted true.
// Starts nest, and each needs its own KelSms_Cleanup.
KELSMS_API int32_t KelSms_Init(int32_t, int32_t, int32_t) {
    try {
        return sms::libStart();
    } catch (...) {
        return -1;
    }
}

// Not guarded either: libStop itself answers -1 when no start is left. The last stop halts the
// pools and clears every handle.
KELSMS_API int32_t KelSms_Cleanup(void) {
    try {
        return sms::libStop();
    } catch (...) {
        return -1;
    }
}

KELSMS_API int32_t KelSms_Login(KelSmsLoginOpt* opt, int32_t* login) {
    return guarded([&] {
        if (opt == nullptr || login == nullptr) {
            return -1;
        }
        sms::KelSessionPtr session;
        const int32_t code = sms::openSession(text(opt->addr), text(opt->user), text(opt->passw), &session);
        // The handle is registered only for code 0. On any other code *login is left untouched and
        // the session is released when this lambda returns.
        if (code == 0) {
            *login = HandleRegistry::instance().add(session);
        }
        return code;
    });
}

KELSMS_API int32_t KelSms_Logout(int32_t login) {
    // Only the login handle goes. Streams opened from it keep working, since each holds a session
    // of its own and none holds this one.
    return guarded([&] { return removeKind<KelSession>(login); });
}

KELSMS_API int32_t KelSms_GetDB(int32_t login, OvSmsDBInfo* info) {
    return guarded([&] {
        if (info == nullptr) {
            return -1;
        }
        const sms::KelSessionPtr session = HandleRegistry::instance().find<KelSession>(login);
        // The request goes over the login session; a null info or an unknown handle answers -1.
        return session ? sms::getDB(*session, info) : -1;
    });
}

KELSMS_API int32_t KelSms_Find_Rcd(KelSmsFindOpt* opt, int32_t* search) {
    return findRecords(opt, search, [opt](KelSession& session, const auto& start, const auto& end) {
        return sms::findByDevice(session, device(opt->type, opt->addr, opt->user, opt->passw, opt->chan), start, end);
    });
}

KELSMS_API int32_t KelSms_Find_Rcd_ByID(KelSmsFindByIdOpt* opt, int32_t* search) {
    return findRecords(opt, search, [opt](KelSession& session, const auto& start, const auto& end) {
        return sms::findById(session, text(opt->id), start, end);
    });
}

KELSMS_API int32_t KelSms_Find_Next(int32_t search, OvSmsFindData* data) {
    return guarded([&] {
        if (data == nullptr) {
            return -1;
        }
        const sms::FindDatasPtr result = HandleRegistry::instance().find<FindDatas>(search);
        // The code from next is passed through unchanged.
        return result ? result->next(data) : -1;
    });
}

KELSMS_API int32_t KelSms_Find_Close(int32_t search) {
    return guarded([&] { return removeKind<FindDatas>(search); });
}

KELSMS_API int32_t KelSms_PTZCtrol_Other(KelSmsPtzOpt* opt) {
    return guarded([&] {
        if (opt == nullptr) {
            return -1;
        }
        const sms::KelSessionPtr session = HandleRegistry::instance().find<KelSession>(opt->login);
        if (!session) {
            return -1;
        }
        // Camera control goes over the login session, not over a stream's session.
        return sms::ptzByDevice(*session, device(opt->type, opt->addr, opt->user, opt->passw, opt->chan), opt->cmd,
                                opt->param);
    });
}

KELSMS_API int32_t KelSms_PTZCtrol_ByID(KelSmsPtzByIdOpt* opt) {
    return guarded([&] {
        if (opt == nullptr) {
            return -1;
        }
        const sms::KelSessionPtr session = HandleRegistry::instance().find<KelSession>(opt->login);
        return session ? sms::ptzById(*session, text(opt->id), opt->cmd, opt->param) : -1;
    });
}

KELSMS_API int32_t KelSms_GetrealStream(KelSmsRealStreamOpt* opt, int32_t* stream) {
    return guarded([&] {
        // opt is checked here; callback and stream are checked in openRaw.
        return opt == nullptr ? -1
                              : openRaw(opt->login, byDevice(opt->type, opt->addr, opt->user, opt->passw, opt->chan),
                                        opt->mode, opt->callback, opt->userData, stream);
    });
}

KELSMS_API int32_t KelSms_GetrealStreamByID(KelSmsRealStreamByIdOpt* opt, int32_t* stream) {
    return guarded([&] {
        return opt == nullptr ? -1
                              : openRaw(opt->login, byId(opt->id), opt->mode, opt->callback, opt->userData, stream);
    });
}

KELSMS_API int32_t KelSms_Playrealstream(KelSmsRealPlayOpt* opt, int32_t* stream) {
    return guarded([&] {
        if (opt == nullptr || stream == nullptr) {
            return -1;
        }
        // Frames are decoded into opt->wnd instead of being handed to a callback.
        return sms::openDisplayedStream(opt->login, byDevice(opt->type, opt->addr, opt->user, opt->passw, opt->chan),
                                        opt->mode, opt->wnd, stream);
    });
}

KELSMS_API int32_t KelSms_PlayrealstreamByID(KelSmsRealPlayByIdOpt* opt, int32_t* stream) {
    return guarded([&] {
        if (opt == nullptr || stream == nullptr) {
            return -1;
        }
        return sms::openDisplayedStream(opt->login, byId(opt->id), opt->mode, opt->wnd, stream);
    });
}

KELSMS_API int32_t KelSms_GetrealStreamSpeed(int32_t stream, OvSmsRealStreamState* state) {
    // Rate and total come from the stream's own session meter, not from the login session.
    return guarded([&] { return state == nullptr ? -1 : sms::streamRate(stream, state); });
}

KELSMS_API int32_t KelSms_Stoprealstream(int32_t stream) {
    // May block for up to kStopWaitMs. Called from the stream's own raw callback, it answers 0
    // without waiting.
    return guarded([&] { return sms::closeStream(stream); });
}

KELSMS_API int32_t KelSms_CapturePicture(KelSmsFileOpt* opt) {
    return guarded([&] { return fileOp(opt, &sms::captureStream); });
}

KELSMS_API int32_t KelSms_SaveRealData(KelSmsFileOpt* opt) {
    return guarded([&] {
        return fileOp(opt, [](int32_t stream, const std::string& path) {
            // Saving and sound act on the displayed stream's decoder. A raw stream, or one whose
            // first frame has not yet produced a decoder, answers -1.
            return sms::withDecoder(stream, [&path](OV::LivePlayDec& dec) { return dec.StartSave(path.c_str()); });
        });
    });
}

KELSMS_API int32_t KelSms_StopSaveRealData(int32_t stream) {
    return guarded([&] { return sms::withDecoder(stream, [](OV::LivePlayDec& dec) { return dec.StopSave(); }); });
}

KELSMS_API int32_t KelSms_PlaySound(int32_t stream) {
    return guarded([&] { return sms::withDecoder(stream, [](OV::LivePlayDec& dec) { return dec.OpenSound(); }); });
}

KELSMS_API int32_t KelSms_StopSound(int32_t stream) {
    return guarded([&] { return sms::withDecoder(stream, [](OV::LivePlayDec& dec) { return dec.CloseSound(); }); });
}

KELSMS_API int32_t KelSms_PlayBack(KEL_PLAY_BACK_BY_ALL* opt, int32_t* playback) {
    return guarded([&] {
        if (opt == nullptr || playback == nullptr) {
            return -1;
        }
        // The time fields of opt are copied into the request as they are, without any check.
        return sms::openPlayback(
            opt->login, playbackRequest(*opt, byDevice(opt->type, opt->addr, opt->user, opt->passw, opt->chan)),
            opt->wnd, playback);
    });
}

KELSMS_API int32_t KelSms_PlayBack_By_ID(KEL_PLAY_BACK_BY_ID* opt, int32_t* playback) {
    return guarded([&] {
        if (opt == nullptr || playback == nullptr) {
            return -1;
        }
        return sms::openPlayback(opt->login, playbackRequest(*opt, byId(opt->id)), opt->wnd, playback);
    });
}

KELSMS_API int32_t KelSms_PlayBackSetSpeed(KelSmsPlayBackSpeed* opt) {
    return guarded([&] { return opt == nullptr ? -1 : sms::playbackSpeed(opt->playback, opt->speed); });
}

KELSMS_API int32_t KelSms_PlayBackGetOsdTime(KelSmsPlayBackTime* opt) {
    return guarded([&] {
        if (opt == nullptr) {
            return -1;
        }
        OV::DevTime t{};
        const int32_t code = sms::playbackTime(opt->playback, &t);
        // opt is filled only when playbackTime answered 0; otherwise its fields keep whatever the
        // caller left there.
        if (code == 0) {
            opt->year = t.year, opt->month = t.month, opt->day = t.day;
            opt->hour = t.hour, opt->minute = t.minute, opt->second = t.second;
        }
        return code;
    });
}

KELSMS_API int32_t KelSms_PlayBackSetOsdTime(KelSmsPlayBackTime* opt) {
    // The time fields of opt are not read: only its playback handle goes to restartPlayback.
    return guarded([&] { return opt == nullptr ? -1 : sms::restartPlayback(opt->playback); });
}

KELSMS_API int32_t KelSms_StopPlayBack(int32_t playback) {
    return guarded([&] { return sms::stopPlayback(playback); });
}

KELSMS_API int32_t KelSms_CloseHandle(int32_t handle) {
    // Removes a handle of any kind, so one call can close a login, a search, a stream or a
    // playback.
    return guarded([&] { return HandleRegistry::instance().removeAny(handle) ? 0 : -1; });
}

}  // extern "C"
