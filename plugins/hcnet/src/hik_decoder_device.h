#pragma once

#include <cstdint>

#include <hcnetsdk/hcnet_sdk_ops.h>
#include <ov/videodevsdk.h>

namespace hik {

// One stream source of a decoder channel: false (nothing filled) when its
// device type is neither "hik" nor "dahua". The address is split at its first
// colon; host, user and password are cut to their fields with a terminator.
bool FillStreamSource(const char* type, const char* addr, const char* user, const char* passw, const char* chan,
                      uint32_t streamType, HcStreamSource& source);

// Slots 19 to 23 and 28 on a decoder device: 0 on success; -2002 without a
// login; -1 for a vendor failure without an error code (with one they throw),
// for a source of another make, or for a decoder channel text that is not a
// number. StopDynamicDec gives 0 whatever the vendor answers.
int32_t StartDynamicDec(OvSmsDnyDecOpt* opt);
int32_t StopDynamicDec(OvSmsDecChan* opt);
int32_t SetLoopDec(OvSmsLoopDecOpt* opt);
int32_t EnableLoopDec(OvSmsDecChan* opt);
int32_t DisableLoopDec(OvSmsDecChan* opt);
int32_t GetDecChans(OvSmsGetDecChansOpt* opt);

}  // namespace hik
