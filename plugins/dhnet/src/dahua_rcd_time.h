#pragma once

#include <cstdint>

#include <boost/date_time/posix_time/posix_time_types.hpp>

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

// The time as a calendar value; an impossible date throws an
// std::out_of_range (see OV::pluginkit::ToPtime).
using OV::pluginkit::ToDevTime;
using OV::pluginkit::ToPtime;
inline boost::posix_time::ptime ToPtime(const DhTime& time) {
    return ToPtime(ToDevTime(time));
}
inline DhTime ToDhTime(const boost::posix_time::ptime& time) {
    return ToDhTime(ToDevTime(time));
}

}  // namespace dahua
