#pragma once

#include <boost/date_time/posix_time/posix_time_types.hpp>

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

// The time as a calendar value; an impossible date throws an
// std::out_of_range (see OV::pluginkit::ToPtime).
using OV::pluginkit::ToDevTime;
using OV::pluginkit::ToPtime;
inline boost::posix_time::ptime ToPtime(const HcTime& time) {
    return ToPtime(ToDevTime(time));
}
inline HcTime ToHcTime(const boost::posix_time::ptime& time) {
    return ToHcTime(ToDevTime(time));
}

// The search condition of a time range on a channel: every file type and lock
// state, no card number, answered from the recorder's index.
HcFileCond FileCondition(int32_t channel, const OV::DevTime& begin, const OV::DevTime& end);

}  // namespace hik
