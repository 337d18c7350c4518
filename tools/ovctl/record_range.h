#pragma once

// The options the record commands share: a device channel and a time range.

#include <string>

#include <ov/contracts.h>

#include "args.h"
#include "device_channel.h"

namespace ovctl {

struct RecordRange : DeviceChannel {
    OV::DevTime from{}, to{};
};

// --type, --addr, --user, --pass, --chan, --from and --to; the times as
// "YYYY-MM-DD hh:mm:ss" with "from" not after "to".
RecordRange parseRecordRange(Args& args);

// "YYYY-MM-DD hh:mm:ss"
std::string timeText(const OV::DevTime& time);

}  // namespace ovctl
