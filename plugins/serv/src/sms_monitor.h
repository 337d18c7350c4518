#pragma once

#include <cstdint>

#include <ov/videodevsdk.h>

namespace sms {

// A stream of the channel with this server channel id whose data nobody
// reads, for its byte rate and total. 0 and the monitor bound to it; -2002
// without a login, -2003 when the server refuses the stream.
int32_t SmsRealStream(OvSmsRealStreamOpt* opt, StreamMonitor& monitor);

// The server's database information: 0 and an iterator that asks the server
// on every call (and returns its result); -2002 without a login.
int32_t SmsGetDB(OvSmsGetDBOpt* opt, OvSmsDBIter& next);

}  // namespace sms
