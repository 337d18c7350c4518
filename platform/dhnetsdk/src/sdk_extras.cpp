// What a play drawn into a window offers, the pan/tilt/zoom heads, voice talk
// and the configuration records of a recorder.
#include <string>

#include <dhnetsdk/dhnet_sdk.h>

#include "vendor_call.h"

using dhsim::vendorCall;
using dhsim::World;

namespace {

// The journal shows a quoted path, or the bare word NULL when the pointer is null, so a test can
// tell the two apart.
std::string pathText(const char* path) {
    return path != nullptr ? vendorsim::quoted(path) : "NULL";
}

}  // namespace

extern "C" {

// A null path is refused with DH_ERR_PARAMETER inside the call, so the world's capture is never
// handed a null path.
DHNET_API int32_t CLIENT_CapturePicture(int32_t playHandle, const char* path) {
    return vendorCall("CLIENT_CapturePicture", std::to_string(playHandle) + ", " + pathText(path), 1, 0,
                      [=](int32_t&) -> uint32_t {
                          return path == nullptr ? DH_ERR_PARAMETER : World::get().capture(playHandle, path);
                      });
}

// This uses the same null-path rule as the capture, so saving a live stream fails early without a
// file name.
DHNET_API int32_t CLIENT_SaveRealData(int32_t realHandle, const char* path) {
    return vendorCall("CLIENT_SaveRealData", std::to_string(realHandle) + ", " + pathText(path), 1, 0,
                      [=](int32_t&) -> uint32_t {
                          return path == nullptr ? DH_ERR_PARAMETER : World::get().saveRealData(realHandle, path);
                      });
}

DHNET_API int32_t CLIENT_StopSaveRealData(int32_t realHandle) {
    return vendorCall("CLIENT_StopSaveRealData", std::to_string(realHandle), 1, 0,
                      [=](int32_t&) { return World::get().stopSaveRealData(realHandle); });
}

DHNET_API int32_t CLIENT_OpenSound(int32_t playHandle) {
    return vendorCall("CLIENT_OpenSound", std::to_string(playHandle), 1, 0,
                      [=](int32_t&) { return World::get().openSound(playHandle); });
}

DHNET_API int32_t CLIENT_CloseSound(void) {
    return vendorCall("CLIENT_CloseSound", "", 1, 0, [](int32_t&) { return World::get().closeSound(); });
}

// All five numbers are journalled and handed to the world's ptz as they are. This wrapper checks
// neither the code nor the stop and value arguments.
DHNET_API int32_t CLIENT_PTZControl(int32_t loginId, int32_t channel, uint32_t code, int32_t stop, int32_t value) {
    const std::string args = std::to_string(loginId) + ", " + std::to_string(channel) + ", " + std::to_string(code) +
                             ", " + std::to_string(stop) + ", " + std::to_string(value);
    return vendorCall("CLIENT_PTZControl", args, 1, 0,
                      [=](int32_t&) { return World::get().ptz(loginId, channel, code, stop, value); });
}

DHNET_API int32_t CLIENT_SetTalkMode(int32_t loginId, int32_t mode, int32_t reserved) {
    const std::string args = std::to_string(loginId) + ", " + std::to_string(mode) + ", " + std::to_string(reserved);
    // Only mode 0 with reserved 0 is accepted. Any other pair fails with DH_ERR_PARAMETER before
    // the login is looked at.
    return vendorCall("CLIENT_SetTalkMode", args, 1, 0, [=](int32_t&) -> uint32_t {
        return mode != 0 || reserved != 0 ? DH_ERR_PARAMETER : World::get().setTalkMode(loginId);
    });
}

DHNET_API int32_t CLIENT_StartTalk(int32_t loginId, DhTalkDataCallback onData, void* user) {
    (void)user;
    // The journal records only whether onData is null. The callback and user are not passed on,
    // since the simulated talk never calls back.
    const std::string args = std::to_string(loginId) + (onData != nullptr ? ", callback" : ", NULL");
    // the recorders send no voice back: the callback is never called
    return vendorCall("CLIENT_StartTalk", args, 0, 0,
                      [=](int32_t& handle) { return World::get().startTalk(loginId, handle); });
}

DHNET_API int32_t CLIENT_StopTalk(int32_t talkHandle) {
    return vendorCall("CLIENT_StopTalk", std::to_string(talkHandle), 1, 0,
                      [=](int32_t&) { return World::get().stopTalk(talkHandle); });
}

// The buffer is journalled only as present or NULL, never by its contents, while its size and the
// wait time are written as numbers.
DHNET_API int32_t CLIENT_GetDevConfig(int32_t loginId, uint32_t command, int32_t channel, void* buffer, uint32_t size,
                                      uint32_t* returned, uint32_t waitMs) {
    // the record size is journalled, so that a test sees what the caller passed
    const std::string args = std::to_string(loginId) + ", " + std::to_string(command) + ", " + std::to_string(channel) +
                             ", " + (buffer != nullptr ? "record" : "NULL") + ", " + std::to_string(size) + ", " +
                             (returned != nullptr ? "returned" : "NULL") + ", " + std::to_string(waitMs);
    return vendorCall("CLIENT_GetDevConfig", args, 1, 0, [=](int32_t&) -> uint32_t {
        // written starts at zero, so a failing getConfig cannot leave an unset count behind.
        uint32_t written = 0;
        const uint32_t error = World::get().getConfig(loginId, command, channel, buffer, size, written);
        // The caller's count is written only on success, so after a failure the caller's own value
        // is left unchanged.
        if (error == DH_ERR_NONE && returned != nullptr) {
            *returned = written;
        }
        return error;
    });
}

// The buffer and size go to the world's setConfig unchecked, even when the buffer is null, so that
// call alone judges them.
DHNET_API int32_t CLIENT_SetDevConfig(int32_t loginId, uint32_t command, int32_t channel, const void* buffer,
                                      uint32_t size, uint32_t waitMs) {
    const std::string args = std::to_string(loginId) + ", " + std::to_string(command) + ", " + std::to_string(channel) +
                             ", " + (buffer != nullptr ? "record" : "NULL") + ", " + std::to_string(size) + ", " +
                             std::to_string(waitMs);
    return vendorCall("CLIENT_SetDevConfig", args, 1, 0,
                      [=](int32_t&) { return World::get().setConfig(loginId, command, channel, buffer, size); });
}

}  // extern "C"
