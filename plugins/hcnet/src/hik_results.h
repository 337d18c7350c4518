#pragma once

#include <cstdint>

namespace hik {

// Results of the server-style operations besides 0 (success) and -1.
const int32_t kResultNoLogin = -2002;
const int32_t kResultLivePlayRefused = -2003;
const int32_t kResultClockNotSet = -2010;
const int32_t kResultNotCaptured = -2011;
const int32_t kResultNotRecording = -2012;
const int32_t kResultNoFurtherEntry = -2015;

// The vendor's error when it gave one (thrown as ovnexception), else `result`.
int32_t VendorFailure(int32_t result);

}  // namespace hik
