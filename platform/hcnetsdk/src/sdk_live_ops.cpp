// What a live play offers besides its stream: capture, saving and sound share.
#include <hcnetsdk/hcnet_sdk_ops.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>

#include "vendor_call.h"

using hiksim::PlayTarget;
using hiksim::vendorCall;
using hiksim::World;

namespace {

// Set by NET_DVR_SetCapturePictureMode, which accepts only 0 or 1.
std::atomic<uint32_t> g_captureMode{1};

// Plays whose stream is being saved.
std::mutex g_savingMutex;
// Real-play handles whose save succeeded and has not been stopped. Guarded by g_savingMutex, since
// calls may come from any thread.
std::set<int32_t> g_saving;

// The stream file as the recorder would send it from now on: the header makes
// the saved file playable by itself, so it goes first.
uint32_t writeStream(const PlayTarget& play, const char* path) {
    // The channel's whole stream file is written during this call: kHeaderSize header bytes, then
    // the body.
    auto source = play.device->stream(play.channel, play.streamType);
    if (!source) {
        return HC_ERR_CHANNEL;
    }
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr) {
        return HC_ERR_CREATE_FILE;
    }
    const bool written =
        std::fwrite(source->header(), 1, hiksim::PsSource::kHeaderSize, f) == hiksim::PsSource::kHeaderSize &&
        std::fwrite(source->body(), 1, source->bodySize(), f) == source->bodySize();
    // Checked apart from the writes because buffered data can fail to reach the file at close. The
    // file is closed even after a failed write.
    const bool closed = std::fclose(f) == 0;
    return written && closed ? HC_ERR_NONE : HC_ERR_CREATE_FILE;
}

}  // namespace

extern "C" {

HCNET_API int32_t NET_DVR_SetCapturePictureMode(uint32_t mode) {
    return vendorCall("NET_DVR_SetCapturePictureMode", std::to_string(mode), 1, 0, [=](int32_t&) {
        if (mode > 1) {
            return uint32_t(HC_ERR_PARAMETER);
        }
        g_captureMode = mode;
        return uint32_t(HC_ERR_NONE);
    });
}

HCNET_API int32_t NET_DVR_CapturePicture(int32_t realHandle, const char* path) {
    return vendorCall("NET_DVR_CapturePicture", std::to_string(realHandle) + ", " + hiksim::quoted(path), 1, 0,
                      [=](int32_t&) {
                          PlayTarget play;
                          if (!World::get().playTarget(realHandle, play) || path == nullptr) {
                              return uint32_t(HC_ERR_PARAMETER);
                          }
                          // only a play drawn into a window has a picture to take
                          if (!play.sink) {
                              // A play without a sink returns HC_ERR_NOT_SUPPORTED.
                              return uint32_t(HC_ERR_NOT_SUPPORTED);
                          }
                          // A failed capture is reported as HC_ERR_CREATE_FILE.
                          return play.sink->capture(path) ? uint32_t(HC_ERR_NONE) : uint32_t(HC_ERR_CREATE_FILE);
                      });
}

HCNET_API int32_t NET_DVR_SaveRealData(int32_t realHandle, const char* path) {
    return vendorCall("NET_DVR_SaveRealData", std::to_string(realHandle) + ", " + hiksim::quoted(path), 1, 0,
                      [=](int32_t&) {
                          PlayTarget play;
                          if (!World::get().playTarget(realHandle, play) || path == nullptr) {
                              return uint32_t(HC_ERR_PARAMETER);
                          }
                          // The file is complete when this returns. The set entry only records
                          // that a save is open.
                          const uint32_t error = writeStream(play, path);
                          if (error == HC_ERR_NONE) {
                              std::lock_guard<std::mutex> lock(g_savingMutex);
                              // Added only after a successful write, so a failed save leaves
                              // nothing to stop. Saving the same handle twice keeps one entry.
                              g_saving.insert(realHandle);
                          }
                          return error;
                      });
}

HCNET_API int32_t NET_DVR_StopSaveRealData(int32_t realHandle) {
    return vendorCall("NET_DVR_StopSaveRealData", std::to_string(realHandle), 1, 0, [=](int32_t&) {
        std::lock_guard<std::mutex> lock(g_savingMutex);
        // Stopping a handle not being saved, including a second stop, gives HC_ERR_ORDER.
        return g_saving.erase(realHandle) != 0 ? uint32_t(HC_ERR_NONE) : uint32_t(HC_ERR_ORDER);
    });
}

HCNET_API int32_t NET_DVR_OpenSoundShare(int32_t realHandle) {
    return vendorCall("NET_DVR_OpenSoundShare", std::to_string(realHandle), 1, 0, [=](int32_t&) {
        PlayTarget play;
        if (!World::get().playTarget(realHandle, play)) {
            return uint32_t(HC_ERR_PARAMETER);
        }
        // sound plays through the player of a play drawn into a window
        if (!play.sink) {
            return uint32_t(HC_ERR_NOT_SUPPORTED);
        }
        // The sink turning sound on fails when it refuses, reported as HC_ERR_ORDER.
        return play.sink->sound(true) ? uint32_t(HC_ERR_NONE) : uint32_t(HC_ERR_ORDER);
    });
}

HCNET_API int32_t NET_DVR_CloseSoundShare(int32_t realHandle) {
    return vendorCall("NET_DVR_CloseSoundShare", std::to_string(realHandle), 1, 0, [=](int32_t&) {
        PlayTarget play;
        if (!World::get().playTarget(realHandle, play)) {
            return uint32_t(HC_ERR_PARAMETER);
        }
        if (!play.sink) {
            return uint32_t(HC_ERR_NOT_SUPPORTED);
        }
        // Same order of checks and the same errors as NET_DVR_OpenSoundShare.
        return play.sink->sound(false) ? uint32_t(HC_ERR_NONE) : uint32_t(HC_ERR_ORDER);
    });
}

}  // extern "C"
