#pragma once

#include <cstdint>

#include <ov/videodevsdk.h>

namespace sms {

// Playback of a time range into a window, the channel named by its server
// channel id ("ovsms") or described in JSON ("ova"). 0 and the record's
// Control and GetOsdTime bound to the playback; -2002 without a login, -2005
// when the server refuses, -1 for an "ova" description that is not one.
int32_t SmsPlayBackByTime(OvSmsPlayBackByTimeOpt* opt, PlayBack& playback);
int32_t OvaPlayBackByTime(OvSmsPlayBackByTimeOpt* opt, PlayBack& playback);

}  // namespace sms
