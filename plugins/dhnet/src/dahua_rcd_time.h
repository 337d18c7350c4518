#pragma once

#include <cstdint>

#include <dhnetsdk/dhnet_sdk.h>

#include <ov/contracts.h>
#include <ov/pluginkit/dev_time.h>

namespace dahua {

// Field by field, without checking: the recorder judges the times it is given.
inline DhTime ToDhTime(const OV::DevTime& time) {
    return OV::pluginkit::ToVendorTime<DhTime>(time);
}
inline OV::DevTime ToDevTime(const DhTime& time) {
    return OV::pluginkit::VendorToDevTime(time);
}

// The time as seconds of the recorder's clock; an impossible date throws an
// std::out_of_range (see OV::pluginkit::ToSeconds).
using OV::pluginkit::FromSeconds;
using OV::pluginkit::ToSeconds;
inline int64_t ToSeconds(const DhTime& time) {
    return ToSeconds(ToDevTime(time));
}
inline DhTime ToDhTime(int64_t seconds) {
    return ToDhTime(FromSeconds(seconds));
}

}  // namespace dahua
