#pragma once

#include <cstdint>
#include <shared_mutex>

#include <boost/shared_ptr.hpp>

#include <ov/videodevsdk.h>

#include "login_hd.h"

namespace hik {

// A recorder playback of a time range into a window, as the PlayBack record's
// members steer it. A seek replaces the vendor playback by a new one; members
// running on other threads meanwhile keep using the one they started with.
class PlayBackHD {
public:
    // begin and end: seconds of the recorder's clock (see ToSeconds)
    PlayBackHD(int64_t begin, int64_t end, OV::WindowHandle window, int32_t handle, boost::shared_ptr<LoginHD> login,
               int32_t channel);
    ~PlayBackHD();  // stops the current playback
    PlayBackHD(const PlayBackHD&) = delete;
    PlayBackHD& operator=(const PlayBackHD&) = delete;

    int32_t Control(OvSmsPlayBackControlOpt* opt);
    int32_t Capture(OvSmsCaptureOpt* opt);
    int32_t PlaySound();
    int32_t StopSound();
    int32_t GetOsdTime(OvSmsOsdTime* osd);

private:
    // A vendor control: 0, or `refused` without raising.
    int32_t VendorControl(uint32_t command, int32_t refused);
    // A vendor control: 0, or `refused` after raising the vendor's error.
    int32_t RaisingControl(uint32_t command, int32_t refused);
    int32_t Position(OvSmsPlayBackControlOpt* opt);
    int32_t Seek(const OvSmsPlayBackControlOpt* opt);

    const int64_t begin_;
    const int64_t end_;
    const OV::WindowHandle window_;
    boost::shared_ptr<LoginHD> login_;
    const int32_t channel_;
    // Shared while a member uses the handle, exclusive to replace it: the
    // playback a seek replaces is stopped only once nobody uses it.
    std::shared_mutex handleMutex_;
    int32_t handle_;
};

// Slot 11: plays the option's range into its window and fills the record.
int32_t PlayBackByTime(OvSmsPlayBackByTimeOpt* opt, PlayBack& record);

}  // namespace hik
