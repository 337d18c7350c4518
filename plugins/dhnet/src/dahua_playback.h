#pragma once

#include <cstdint>

#include <boost/shared_ptr.hpp>

#include <ov/videodevsdk.h>

#include "login_hd.h"

namespace dahua {

// One recorder playback of a time range drawn into a window; releasing it
// stops the playback.
class PlayBackHD {
public:
    PlayBackHD(int32_t handle, boost::shared_ptr<LoginHD> login, int64_t totalSeconds);
    ~PlayBackHD();
    PlayBackHD(const PlayBackHD&) = delete;
    PlayBackHD& operator=(const PlayBackHD&) = delete;

    int32_t Control(OvSmsPlayBackControlOpt* opt);
    int32_t Capture(OvSmsCaptureOpt* opt);
    int32_t PlaySound();
    int32_t StopSound();
    int32_t GetOsdTime(OvSmsOsdTime* osd);

private:
    // Control 5: the shown time as percent of the range into opt->value.
    int32_t Position(OvSmsPlayBackControlOpt* opt);

    int32_t handle_;
    boost::shared_ptr<LoginHD> login_;
    int64_t totalSeconds_;  // of the range asked for
};

// The percent of [begin, end) that `shown` has reached, in whole seconds. A
// range without length has nothing left to play: 100 once shown reached its
// end, else 0.
int32_t PlayedPercent(int64_t shownSeconds, int64_t beginSeconds, int64_t endSeconds);

// Slot 11: plays the option's range into its window and fills the record.
int32_t PlayBackByTime(OvSmsPlayBackByTimeOpt* opt, PlayBack& record);

}  // namespace dahua
