#pragma once

#include <cstdint>

#include <ov/videodevsdk.h>

namespace sms {

// The stream mode a displayed stream asks the server for: the device's own
// sub stream (3) for stream 1, its own main stream (2) for anything else.
int32_t DisplayedStreamMode(int32_t stream);

// Live play into a window, the channel named by its server channel id
// ("ovsms") or described in JSON ("ova"). 0 and the record bound to the
// stream; -2002 without a login, -2003 when the server refuses the stream,
// -1 for an "ova" description that is not one.
int32_t SmsRealPlay(OvSmsRealPlayOpt* opt, RealChan& chan);
int32_t OvaRealPlay(OvSmsRealPlayOpt* opt, RealChan& chan);

}  // namespace sms
