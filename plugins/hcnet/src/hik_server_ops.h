#pragma once

#include <cstdint>

#include <ov/videodevsdk.h>

namespace hik {

// Slot 12: sets the recorder clock to this machine's local time. 0; -2002
// without a login; -2010 when the vendor refused without an error code.
int32_t SetTime(OvSmsSetTimeOpt* opt);

// Slot 15: lists the recorder's channels through a login of its own, ended
// before returning. `next` hands out one channel a call, then -2015.
int32_t FindChan(OvSmsFindChanOpt* opt, OvSmsChanIter& next);

// Slot 18: opens voice talk on the option's channel (an IP channel mapped
// onto the recorder's talk channels); the talk ends with the record.
int32_t Talk(OvSmsTalkOpt* opt, TalkChan& chan);

// The vendor talk channel of a channel: IP channels (from the first digital
// channel on) count from the first talk channel.
uint32_t TalkChannel(int32_t channel, int32_t firstDigitalChan, int32_t firstTalkChan);

}  // namespace hik
