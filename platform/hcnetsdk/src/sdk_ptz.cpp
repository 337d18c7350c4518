// Pan/tilt/zoom heads of a recorder's channels.
#include <hcnetsdk/hcnet_sdk_ops.h>

#include <cstdio>

#include "device_ops.h"
#include "vendor_call.h"

using hiksim::DeviceOps;
using hiksim::PlayTarget;
using hiksim::vendorCall;
using hiksim::World;
using vendorsim::HeadMotion;
using vendorsim::PtzHead;

namespace {

// The speed a head moves at when the command carries none.
const uint32_t kDefaultSpeed = 4;

// Which way a vendor command moves the head; false for a command the
// simulation accepts without moving (light, iris, focus).
bool motionOf(uint32_t command, HeadMotion& motion, bool& known) {
    // known starts true and only the default case clears it; motion is reset first so a case that
    // sets one axis leaves the other axes at their defaults.
    known = true;
    motion = HeadMotion();
    switch (command) {
        case HC_PTZ_TILT_UP:
            motion.tilt = 1;
            return true;
        case HC_PTZ_TILT_DOWN:
            motion.tilt = -1;
            return true;
        case HC_PTZ_PAN_LEFT:
            motion.pan = -1;
            return true;
        case HC_PTZ_PAN_RIGHT:
            motion.pan = 1;
            return true;
        // The automatic pan moves like pan right and keeps going until a stop command comes.
        case HC_PTZ_PAN_AUTO:
            motion.pan = 1;
            return true;
        case HC_PTZ_UP_LEFT:
            // The triple lists pan, tilt, zoom, matching the single-axis cases: up-left is pan -1
            // as in pan left and tilt 1 as in tilt up.
            motion = {-1, 1, 0};
            return true;
        case HC_PTZ_UP_RIGHT:
            motion = {1, 1, 0};
            return true;
        case HC_PTZ_DOWN_LEFT:
            motion = {-1, -1, 0};
            return true;
        case HC_PTZ_DOWN_RIGHT:
            motion = {1, -1, 0};
            return true;
        case HC_PTZ_ZOOM_IN:
            motion.zoom = 1;
            return true;
        case HC_PTZ_ZOOM_OUT:
            motion.zoom = -1;
            return true;
        // These return false with known still true, so steer accepts them and reports success
        // without touching any head.
        case HC_PTZ_LIGHT_ON:
        case HC_PTZ_FOCUS_NEAR:
        case HC_PTZ_FOCUS_FAR:
        case HC_PTZ_IRIS_OPEN:
        case HC_PTZ_IRIS_CLOSE:
            return false;
        // An unknown command ends with known false, which steer turns into HC_ERR_PARAMETER
        // whether it starts or stops.
        default:
            known = false;
            return false;
    }
}

// Checks run in a fixed order: channel, then command and stop flag, then speed, which is checked
// only when starting. For example, stop 1 with speed 0 passes, while stop 0 with a speed outside
// the head's range fails with HC_ERR_PARAMETER.
uint32_t steer(const hiksim::SimDevice& device, int32_t channel, uint32_t command, uint32_t stop, uint32_t speed) {
    if (!device.hasChannel(channel)) {
        return HC_ERR_CHANNEL;
    }
    HeadMotion motion;
    bool known = false;
    const bool moves = motionOf(command, motion, known);
    // The stop flag takes only 0 (start moving) and 1 (stop); 2 or more is rejected even for a
    // known command.
    if (!known || stop > 1) {
        return HC_ERR_PARAMETER;
    }
    if (stop == 0 && (speed < uint32_t(PtzHead::kMinSpeed) || speed > uint32_t(PtzHead::kMaxSpeed))) {
        return HC_ERR_PARAMETER;
    }
    // Commands that do not move the head return HC_ERR_NONE without looking up a head.
    if (moves) {
        auto head = DeviceOps::get().head(device.key(), channel);
        const auto now = PtzHead::Clock::now();
        // The head is stopped and then read at the same instant, so the journal gets the position
        // where the movement ended.
        if (stop == 1) {
            head->stop(now);
            const vendorsim::HeadPosition p = head->position(now);
            // snprintf cuts a long device key off at 159 characters instead of writing past the
            // buffer.
            char note[160];
            std::snprintf(note, sizeof note, "head %s channel %d stopped at pan %.2f tilt %.2f zoom %.2f",
                          device.key().c_str(), int(channel), p.pan, p.tilt, p.zoom);
            World::get().journal().add(note);
        } else {
            // The speed is already checked against the head's range above, so the int conversion
            // cannot change it.
            head->start(motion, int(speed), now);
        }
    }
    return HC_ERR_NONE;
}

}  // namespace

extern "C" {

// This call carries no speed, so the head always starts at kDefaultSpeed; the channel is the
// caller's argument, checked in steer against the user's device.
HCNET_API int32_t NET_DVR_PTZControl_Other(int32_t userId, int32_t channel, uint32_t command, uint32_t stop) {
    const std::string args = std::to_string(userId) + ", " + std::to_string(channel) + ", " + std::to_string(command) +
                             ", " + std::to_string(stop);
    return vendorCall("NET_DVR_PTZControl_Other", args, 1, 0, [=](int32_t&) {
        auto device = World::get().deviceOfUser(userId);
        // A logged-out or unknown user yields HC_ERR_NO_SUCH_USER_ID before any channel or command
        // check.
        return device ? steer(*device, channel, command, stop, kDefaultSpeed) : uint32_t(HC_ERR_NO_SUCH_USER_ID);
    });
}

// The head is found through a live play handle: playTarget gives the play's device and channel,
// and the caller's speed is checked in steer.
HCNET_API int32_t NET_DVR_PTZControlWithSpeed(int32_t realHandle, uint32_t command, uint32_t stop, uint32_t speed) {
    const std::string args = std::to_string(realHandle) + ", " + std::to_string(command) + ", " + std::to_string(stop) +
                             ", " + std::to_string(speed);
    return vendorCall("NET_DVR_PTZControlWithSpeed", args, 1, 0, [=](int32_t&) {
        PlayTarget play;
        // An unknown play handle is a parameter error here, not a user error.
        if (!World::get().playTarget(realHandle, play)) {
            return uint32_t(HC_ERR_PARAMETER);
        }
        return steer(*play.device, play.channel, command, stop, speed);
    });
}

// Preset commands also address the head through a live play handle; the preset number is checked
// before the command is looked at.
HCNET_API int32_t NET_DVR_PTZPreset(int32_t realHandle, uint32_t command, uint32_t preset) {
    const std::string args =
        std::to_string(realHandle) + ", " + std::to_string(command) + ", " + std::to_string(preset);
    return vendorCall("NET_DVR_PTZPreset", args, 1, 0, [=](int32_t&) {
        PlayTarget play;
        if (!World::get().playTarget(realHandle, play)) {
            return uint32_t(HC_ERR_PARAMETER);
        }
        // Presets are numbered 1 to HC_PRESET_MAX; 0 is rejected, and an out-of-range preset fails
        // even when the command is unknown.
        if (preset < 1 || preset > HC_PRESET_MAX) {
            return uint32_t(HC_ERR_PARAMETER);
        }
        auto head = DeviceOps::get().head(play.device->key(), play.channel);
        const auto now = PtzHead::Clock::now();
        switch (command) {
            case HC_PRESET_SET:
                // setPreset is given the current time along with the number.
                head->setPreset(int32_t(preset), now);
                return uint32_t(HC_ERR_NONE);
            case HC_PRESET_CLEAR:
                head->clearPreset(int32_t(preset));
                return uint32_t(HC_ERR_NONE);
            case HC_PRESET_GOTO:
                // A false from gotoPreset is turned into HC_ERR_PARAMETER.
                return head->gotoPreset(int32_t(preset), now) ? uint32_t(HC_ERR_NONE) : uint32_t(HC_ERR_PARAMETER);
            default:
                return uint32_t(HC_ERR_PARAMETER);
        }
    });
}

}  // extern "C"
