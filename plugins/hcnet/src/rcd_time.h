#pragma once

#include <hcnetsdk/hcnet_sdk.h>

#include <ov/contracts.h>
#include <ov/pluginkit/dev_time.h>

namespace hik {

// Field by field, without checking: the recorder judges the times it is given.
inline HcTime ToHcTime(const OV::DevTime& time) {
    return OV::pluginkit::ToVendorTime<HcTime>(time);
}
inline OV::DevTime ToDevTime(const HcTime& time) {
    return OV::pluginkit::VendorToDevTime(time);
}

// The time as seconds of the recorder's clock; an impossible date throws an
// std::out_of_range (see OV::pluginkit::ToSeconds).
using OV::pluginkit::FromSeconds;
using OV::pluginkit::ToSeconds;
inline int64_t ToSeconds(const HcTime& time) {
    return ToSeconds(ToDevTime(time));
}

// The search condition of a time range on a channel: every file type and lock
// state, no card number, answered from the recorder's index.
HcFileCond FileCondition(int32_t channel, const OV::DevTime& begin, const OV::DevTime& end);

}  // namespace hik
