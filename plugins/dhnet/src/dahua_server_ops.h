#pragma once

#include <cstdint>

#include <ov/videodevsdk.h>

namespace dahua {

// Slot 12: the recorder's clock to the local wall clock.
int32_t SetTime(OvSmsSetTimeOpt* opt);
// Slot 15: the recorder's channels, through a short login of its own.
int32_t FindChan(OvSmsFindChanOpt* opt, OvSmsChanIter& next);
// Slot 18: a voice talk with the recorder, held by the record's Close.
int32_t Talk(OvSmsTalkOpt* opt, TalkChan& record);
// Slots 24 and 25: the channel-name overlay.
int32_t SetOsd(OvSmsOsdOpt* opt);
int32_t GetOsd(OvSmsOsdOpt* opt);
// Slots 26 and 27: the weekly record plan.
int32_t GetRcdPlan(OvSmsRcdPlanOpt* opt);
int32_t SetRcdPlan(OvSmsRcdPlanOpt* opt);

}  // namespace dahua
