// Recordings of a recorder's channels: search, playback and download by time.
#include <cstdio>
#include <string>

#include <dhnetsdk/dhnet_sdk.h>

#include "vendor_call.h"

using dhsim::vendorCall;
using dhsim::World;

namespace {

// Journalled as the recorder's clock reads, so that a test sees the windows
// a caller searched.
std::string timeText(const DhTime* t) {
    // A null time is journalled as NULL instead of being read, because the callers check begin and
    // end only later, inside the call.
    if (t == nullptr) {
        return "NULL";
    }
    char text[64];
    // Each field is zero-padded to a fixed width, and snprintf cuts the text to fit the 64-byte
    // buffer instead of overrunning it.
    std::snprintf(text, sizeof text, "\"%04u-%02u-%02u %02u:%02u:%02u\"", t->year, t->month, t->day, t->hour, t->minute,
                  t->second);
    return text;
}

std::string ids(int32_t a, int32_t b) {
    return std::to_string(a) + ", " + std::to_string(b);
}

// A playback control on a live handle: the body gets the job.
template <class Body>
int32_t playControl(const char* function, int32_t handle, const std::string& args, Body body) {
    // The job is looked up inside the call, so an unknown or ended handle gives
    // DH_ERR_INVALID_HANDLE. The shared_ptr keeps the job alive while the body runs, even if the
    // playback is stopped meanwhile.
    return vendorCall(function, args, 1, 0, [=](int32_t&) -> uint32_t {
        std::shared_ptr<dhsim::PlaybackJob> job = World::get().playback(handle);
        if (!job) {
            return DH_ERR_INVALID_HANDLE;
        }
        return body(*job);
    });
}

}  // namespace

extern "C" {

DHNET_API int32_t CLIENT_FindFile(int32_t loginId, int32_t channel, int32_t fileType, const char* cardNo,
                                  const DhTime* begin, const DhTime* end, int32_t byTime, uint32_t waitMs) {
    const std::string args = ids(loginId, channel) + ", " + std::to_string(fileType) + ", " +
                             (cardNo != nullptr ? "card" : "NULL") + ", " + timeText(begin) + ", " + timeText(end) +
                             ", " + std::to_string(byTime) + ", " + std::to_string(waitMs);
    return vendorCall("CLIENT_FindFile", args, 0, 0, [=](int32_t& handle) -> uint32_t {
        // Only a search by time (byTime 1) for file type 0 without a card number is simulated.
        // Anything else fails with DH_ERR_PARAMETER.
        if (begin == nullptr || end == nullptr || fileType != 0 || cardNo != nullptr || byTime != 1) {
            return DH_ERR_PARAMETER;
        }
        return World::get().findFile(loginId, channel, *begin, *end, handle);
    });
}

DHNET_API int32_t CLIENT_FindNextFile(int32_t findHandle, DhRecordFile* record) {
    // The journal shows the record size the caller's type has here, so a test can see which record
    // layout was passed.
    return vendorCall("CLIENT_FindNextFile", std::to_string(findHandle) + ", " + std::to_string(sizeof *record), 1, -1,
                      [=](int32_t& result) -> uint32_t {
                          if (record == nullptr) {
                              return DH_ERR_PARAMETER;
                          }
                          // result is set from found even when findNext reports an error. It is 1
                          // while records remain and 0 once the search is used up.
                          bool found = false;
                          const uint32_t error = World::get().findNext(findHandle, *record, found);
                          result = found ? 1 : 0;
                          return error;
                      });
}

DHNET_API int32_t CLIENT_FindClose(int32_t findHandle) {
    return vendorCall("CLIENT_FindClose", std::to_string(findHandle), 1, 0,
                      [=](int32_t&) { return World::get().findClose(findHandle); });
}

DHNET_API int32_t CLIENT_PlayBackByTimeEx(int32_t loginId, int32_t channel, const DhTime* begin, const DhTime* end,
                                          DhWindow window, DhPosCallback onPos, void* posUser,
                                          DhPlayDataCallback onData, void* dataUser) {
    const std::string args = ids(loginId, channel) + ", " + timeText(begin) + ", " + timeText(end) + ", " +
                             std::to_string(window) + (onPos != nullptr ? ", callback" : ", NULL") +
                             (onData != nullptr ? ", callback" : ", NULL");
    // The data callback and its user go along with the position callback, so the job's frames can
    // be delivered to the caller.
    return vendorCall("CLIENT_PlayBackByTimeEx", args, 0, 0, [=](int32_t& handle) -> uint32_t {
        if (begin == nullptr || end == nullptr) {
            return DH_ERR_PARAMETER;
        }
        return World::get().startPlayback(loginId, channel, *begin, *end, window, onPos, posUser, onData, dataUser,
                                          handle);
    });
}

DHNET_API int32_t CLIENT_PlayBackByTime(int32_t loginId, int32_t channel, const DhTime* begin, const DhTime* end,
                                        DhWindow window, DhPosCallback onPos, void* posUser) {
    const std::string args = ids(loginId, channel) + ", " + timeText(begin) + ", " + timeText(end) + ", " +
                             std::to_string(window) + (onPos != nullptr ? ", callback" : ", NULL");
    // This is the Ex form without a data callback: null is passed for the data callback and its
    // user.
    return vendorCall("CLIENT_PlayBackByTime", args, 0, 0, [=](int32_t& handle) -> uint32_t {
        if (begin == nullptr || end == nullptr) {
            return DH_ERR_PARAMETER;
        }
        return World::get().startPlayback(loginId, channel, *begin, *end, window, onPos, posUser, nullptr, nullptr,
                                          handle);
    });
}

DHNET_API int32_t CLIENT_StopPlayBack(int32_t playHandle) {
    return vendorCall("CLIENT_StopPlayBack", std::to_string(playHandle), 1, 0,
                      [=](int32_t&) { return World::get().stopPlayback(playHandle); });
}

DHNET_API int32_t CLIENT_PausePlayBack(int32_t playHandle, int32_t pause) {
    return playControl("CLIENT_PausePlayBack", playHandle, ids(playHandle, pause), [=](dhsim::PlaybackJob& job) {
        // Any nonzero pause value pauses and zero resumes. The job keeps its speed and place
        // either way.
        job.pause(pause != 0);
        return DH_ERR_NONE;
    });
}

DHNET_API int32_t CLIENT_FastPlayBack(int32_t playHandle) {
    // The speed doubles per call up to 16 times. One more step past that fails with
    // DH_ERR_NOT_SUPPORTED and leaves the speed unchanged.
    return playControl("CLIENT_FastPlayBack", playHandle, std::to_string(playHandle),
                       [](dhsim::PlaybackJob& job) { return job.faster() ? DH_ERR_NONE : DH_ERR_NOT_SUPPORTED; });
}

DHNET_API int32_t CLIENT_SlowPlayBack(int32_t playHandle) {
    // The speed halves per call down to 1/16, and slowing further fails with DH_ERR_NOT_SUPPORTED.
    return playControl("CLIENT_SlowPlayBack", playHandle, std::to_string(playHandle),
                       [](dhsim::PlaybackJob& job) { return job.slower() ? DH_ERR_NONE : DH_ERR_NOT_SUPPORTED; });
}

DHNET_API int32_t CLIENT_NormalPlayBack(int32_t playHandle) {
    return playControl("CLIENT_NormalPlayBack", playHandle, std::to_string(playHandle), [](dhsim::PlaybackJob& job) {
        job.normalSpeed();
        return DH_ERR_NONE;
    });
}

DHNET_API int32_t CLIENT_StepPlayBack(int32_t playHandle, int32_t stop) {
    return playControl("CLIENT_StepPlayBack", playHandle, ids(playHandle, stop), [=](dhsim::PlaybackJob& job) {
        // A nonzero stop ends stepping by resuming play. Zero pauses and lets exactly one more
        // frame go.
        if (stop != 0) {
            job.pause(false);
        } else {
            job.step();
        }
        return DH_ERR_NONE;
    });
}

DHNET_API int32_t CLIENT_SeekPlayBack(int32_t playHandle, uint32_t offsetSeconds, uint32_t offsetBytes) {
    // offsetBytes is journalled as signed, so the all-ones value that marks a seek by time shows
    // as -1.
    const std::string args =
        std::to_string(playHandle) + ", " + std::to_string(offsetSeconds) + ", " + std::to_string(int32_t(offsetBytes));
    return playControl("CLIENT_SeekPlayBack", playHandle, args, [=](dhsim::PlaybackJob& job) {
        // only seeks by time are simulated
        if (offsetBytes != 0xFFFFFFFFu) {
            return DH_ERR_NOT_SUPPORTED;
        }
        // The offset must fall strictly inside the range, and the product is taken in 64 bits so a
        // large offset cannot wrap. For example, a 600000 ms range accepts up to 599 seconds,
        // while 600 fails with DH_ERR_PARAMETER.
        if (int64_t(offsetSeconds) * 1000 >= job.toMs() - job.fromMs()) {
            return DH_ERR_PARAMETER;
        }
        // The check above already keeps the offset below the range's length, and seek clamps it to
        // the range as well.
        job.seek(int64_t(offsetSeconds) * 1000);
        return DH_ERR_NONE;
    });
}

DHNET_API int32_t CLIENT_GetPlayBackOsdTime(int32_t playHandle, DhTime* shown, DhTime* begin, DhTime* end) {
    return playControl("CLIENT_GetPlayBackOsdTime", playHandle, std::to_string(playHandle),
                       [=](dhsim::PlaybackJob& job) {
                           // All three outputs are required. Each millisecond time is cut to whole
                           // seconds before it becomes a time record, so 1999 ms reads as 1
                           // second.
                           if (shown == nullptr || begin == nullptr || end == nullptr) {
                               return DH_ERR_PARAMETER;
                           }
                           *shown = dhsim::toDhTime(job.shownMs() / 1000);
                           *begin = dhsim::toDhTime(job.fromMs() / 1000);
                           *end = dhsim::toDhTime(job.toMs() / 1000);
                           return DH_ERR_NONE;
                       });
}

DHNET_API int32_t CLIENT_DownloadByTime(int32_t loginId, int32_t channel, int32_t recordType, const DhTime* begin,
                                        const DhTime* end, const char* path, DhPosCallback onPos, void* user) {
    (void)user;
    const std::string args = ids(loginId, channel) + ", " + std::to_string(recordType) + ", " + timeText(begin) + ", " +
                             timeText(end) + ", " + (path != nullptr ? vendorsim::quoted(path) : "NULL") +
                             (onPos != nullptr ? ", callback" : ", NULL");
    // Only record type 0 with a path and both times is simulated. Progress is read by polling
    // CLIENT_GetDownloadPos with the handle filled here.
    return vendorCall("CLIENT_DownloadByTime", args, 0, 0, [=](int32_t& handle) -> uint32_t {
        // the position is asked for, never called back
        if (begin == nullptr || end == nullptr || path == nullptr || recordType != 0 || onPos != nullptr) {
            return DH_ERR_PARAMETER;
        }
        return World::get().startDownload(loginId, channel, *begin, *end, path, handle);
    });
}

DHNET_API int32_t CLIENT_GetDownloadPos(int32_t downloadHandle, uint32_t* total, uint32_t* done) {
    return vendorCall("CLIENT_GetDownloadPos", std::to_string(downloadHandle), 1, 0, [=](int32_t&) -> uint32_t {
        // Both outputs are required, and the world fills them with the download's total and done
        // counts.
        if (total == nullptr || done == nullptr) {
            return DH_ERR_PARAMETER;
        }
        return World::get().downloadPos(downloadHandle, *total, *done);
    });
}

DHNET_API int32_t CLIENT_StopDownload(int32_t downloadHandle) {
    return vendorCall("CLIENT_StopDownload", std::to_string(downloadHandle), 1, 0,
                      [=](int32_t&) { return World::get().stopDownload(downloadHandle); });
}

}  // extern "C"
