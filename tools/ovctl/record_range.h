#pragma once

// The options the record commands share: a device channel and a time range.

#include <cstdint>
#include <string>

#include <ov/contracts.h>

#include "args.h"
#include "device_channel.h"

namespace ovctl {

struct TimeRange {
    OV::DevTime from{}, to{};
};

struct RecordRange : DeviceChannel, TimeRange {};

// Two times "YYYY-MM-DD hh:mm:ss" named `fromName` and `toName`, both real
// dates, the first not after the second.
TimeRange parseTimeRange(Args& args, const std::string& fromName, const std::string& toName);

// --type, --addr, --user, --pass, --chan, --from and --to.
RecordRange parseRecordRange(Args& args);

// The channel and range as the device layer's record requests name them.
OV::RcdChanOpt rcdChanOpt(const RecordRange& range);

// "YYYY-MM-DD hh:mm:ss"
std::string timeText(const OV::DevTime& time);

// The device's local time as a count of seconds, for arithmetic on times.
int64_t secondsOf(const OV::DevTime& time);
OV::DevTime timeAt(int64_t seconds);

}  // namespace ovctl
