#pragma once

#include <cstdint>

#include <hcnetsdk/hcnet_sdk_ops.h>
#include <ov/videodevsdk.h>

namespace hik {

// Slots 24 and 25, the channel-name overlay: 0; -2002 without a login; -1
// when a vendor call failed without an error code (with one they throw) or
// the channel text is not a number.
int32_t SetOsd(OvSmsOsdOpt* opt);
int32_t GetOsd(OvSmsOsdOpt* opt);

// Slots 26 and 27, the weekly record plan; results as for the overlay.
// SetRcdPlan gives 0 whatever the vendor answers to the write.
int32_t GetRcdPlan(OvSmsRcdPlanOpt* opt);
int32_t SetRcdPlan(OvSmsRcdPlanOpt* opt);

// The option's plan as the vendor shows it: all-day days as one enabled
// period 0:00:00 to 24:00:00, other days their first six periods.
void PlanFromVendor(const HcRecordConfig& record, OvSmsRcdPeriod (&plan)[7][6]);
// The option's plan written into the vendor's day schedules (start and stop,
// without seconds or enabled flags). A day given periods loses its all-day
// flag; a day left without periods keeps the flag it had.
void PlanToVendor(const OvSmsRcdPeriod (&plan)[7][6], HcRecordConfig& record);

}  // namespace hik
