// Record search, playback and download of a recorder's channels.
#include <hcnetsdk/hcnet_sdk.h>

#include <cstdio>

#include "vendor_call.h"

using hiksim::vendorCall;
using hiksim::World;

namespace {

// Prints the time as year-month-day hour:minute:second with zero padding; snprintf keeps the
// 64-byte buffer from overflowing even for out-of-range fields.
std::string timeText(const HcTime& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

// Leaves the brace open: each caller appends its own fields and the closing "}".
std::string rangeText(int32_t channel, const HcTime& begin, const HcTime& end) {
    return "{channel " + std::to_string(channel) + ", " + timeText(begin) + " .. " + timeText(end);
}

}  // namespace

extern "C" {

// The argument text is built before the call, with NULL standing in the text for a missing
// condition; the lambda then rejects a null cond with HC_ERR_PARAMETER and writes the new search
// handle through its argument.
HCNET_API int32_t NET_DVR_FindFile_V40(int32_t userId, const HcFileCond* cond) {
    std::string args = std::to_string(userId) + ", ";
    if (cond == nullptr) {
        args += "NULL";
    } else {
        args += rangeText(cond->channel, cond->begin, cond->end) + ", type " + std::to_string(cond->fileType) +
                ", lock " + std::to_string(cond->lockState) + ", quick " + std::to_string(cond->quickSearch) + "}";
    }
    return vendorCall("NET_DVR_FindFile_V40", args, 0, -1, [=](int32_t& handle) {
        return cond == nullptr ? uint32_t(HC_ERR_PARAMETER) : World::get().startSearch(userId, *cond, handle);
    });
}

// result receives one of the HC_FIND_ states from nextSearchRecord; a null data pointer fails
// before the handle is looked at.
HCNET_API int32_t NET_DVR_FindNextFile_V40(int32_t findHandle, HcFindData* data) {
    return vendorCall("NET_DVR_FindNextFile_V40", std::to_string(findHandle), 0, -1, [=](int32_t& result) {
        return data == nullptr ? uint32_t(HC_ERR_PARAMETER) : World::get().nextSearchRecord(findHandle, *data, result);
    });
}

// closeSearch fails with HC_ERR_PARAMETER for a handle that is not open, including one already
// closed.
HCNET_API int32_t NET_DVR_FindClose_V30(int32_t findHandle) {
    return vendorCall("NET_DVR_FindClose_V30", std::to_string(findHandle), 1, 0,
                      [=](int32_t&) { return World::get().closeSearch(findHandle); });
}

// A null path or condition is printed as NULL in the argument text but fails with HC_ERR_PARAMETER
// before any range lookup.
HCNET_API int32_t NET_DVR_GetFileByTime_V40(int32_t userId, const char* path, const HcDownloadCond* cond) {
    std::string args = std::to_string(userId) + ", " + (path == nullptr ? "NULL" : hiksim::quoted(path)) + ", ";
    // The ternary takes the whole concatenation as its else branch, so only a present condition
    // gets the closing brace.
    args += cond == nullptr ? "NULL" : rangeText(cond->channel, cond->begin, cond->end) + "}";
    return vendorCall("NET_DVR_GetFileByTime_V40", args, 0, -1, [=](int32_t& handle) {
        if (path == nullptr || cond == nullptr) {
            return uint32_t(HC_ERR_PARAMETER);
        }
        return World::get().openDownload(userId, path, *cond, handle);
    });
}

// The position comes back through the lambda's argument; an unknown download handle fails with
// HC_ERR_PARAMETER.
HCNET_API int32_t NET_DVR_GetDownloadPos(int32_t downloadHandle) {
    return vendorCall("NET_DVR_GetDownloadPos", std::to_string(downloadHandle), 0, -1,
                      [=](int32_t& position) { return World::get().downloadPosition(downloadHandle, position); });
}

HCNET_API int32_t NET_DVR_StopGetFile(int32_t downloadHandle) {
    return vendorCall("NET_DVR_StopGetFile", std::to_string(downloadHandle), 1, 0,
                      [=](int32_t&) { return World::get().stopDownload(downloadHandle); });
}

// The argument text records the condition's size and stream id size fields and the window; only a
// null condition is rejected here, and the rest goes to openPlayback.
HCNET_API int32_t NET_DVR_PlayBackByTime_V40(int32_t userId, const HcPlayCond* cond) {
    std::string args = std::to_string(userId) + ", ";
    if (cond == nullptr) {
        args += "NULL";
    } else {
        args += rangeText(cond->channel, cond->begin, cond->end) + ", size " + std::to_string(cond->size) +
                ", id size " + std::to_string(cond->streamIdSize) + ", window " + std::to_string(cond->window) + "}";
    }
    return vendorCall("NET_DVR_PlayBackByTime_V40", args, 0, -1, [=](int32_t& handle) {
        return cond == nullptr ? uint32_t(HC_ERR_PARAMETER) : World::get().openPlayback(userId, *cond, handle);
    });
}

// Only whether a callback was given appears in the argument text; callback and user both go to
// setPlaybackReceiver, null callback included.
HCNET_API int32_t NET_DVR_SetPlayDataCallBack_V40(int32_t playHandle, HcPlayDataCallback callback, void* user) {
    return vendorCall("NET_DVR_SetPlayDataCallBack_V40",
                      std::to_string(playHandle) + (callback != nullptr ? ", callback" : ", NULL"), 1, 0,
                      [=](int32_t&) { return World::get().setPlaybackReceiver(playHandle, callback, user); });
}

// The input and output buffer arguments are ignored; only the command reaches controlPlayback.
HCNET_API int32_t NET_DVR_PlayBackControl_V40(int32_t playHandle, uint32_t command, const void*, uint32_t, void*,
                                              uint32_t*) {
    return vendorCall("NET_DVR_PlayBackControl_V40", std::to_string(playHandle) + ", " + std::to_string(command), 1, 0,
                      [=](int32_t&) { return World::get().controlPlayback(playHandle, command); });
}

// The shown time is written into the caller's HcTime; a null pointer is rejected before the handle
// is looked up.
HCNET_API int32_t NET_DVR_GetPlayBackOsdTime(int32_t playHandle, HcTime* time) {
    return vendorCall("NET_DVR_GetPlayBackOsdTime", std::to_string(playHandle), 1, 0, [=](int32_t&) {
        return time == nullptr ? uint32_t(HC_ERR_PARAMETER) : World::get().playbackShownTime(playHandle, *time);
    });
}

// A null path appears as NULL in the argument text and fails with HC_ERR_PARAMETER before the
// handle is looked up.
HCNET_API int32_t NET_DVR_PlayBackCaptureFile(int32_t playHandle, const char* path) {
    return vendorCall(
        "NET_DVR_PlayBackCaptureFile",
        std::to_string(playHandle) + ", " + (path == nullptr ? "NULL" : hiksim::quoted(path)), 1, 0, [=](int32_t&) {
            return path == nullptr ? uint32_t(HC_ERR_PARAMETER) : World::get().capturePlayback(playHandle, path);
        });
}

// stopPlayback decides the result for a handle that is unknown or already stopped.
HCNET_API int32_t NET_DVR_StopPlayBack(int32_t playHandle) {
    return vendorCall("NET_DVR_StopPlayBack", std::to_string(playHandle), 1, 0,
                      [=](int32_t&) { return World::get().stopPlayback(playHandle); });
}

}  // extern "C"
