#pragma once

#include <cstdint>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <ov/contracts.h>

namespace OV {
namespace pluginkit {

// The time as a calendar value. An impossible date (day outside 1-31 or not in
// its month, month outside 1-12, year outside 1400-10000) throws an
// std::out_of_range; clock fields are taken as they come.
boost::posix_time::ptime ToPtime(const OV::DevTime& time);
OV::DevTime ToDevTime(const boost::posix_time::ptime& time);

// A vendor's time record of six unsigned fields named as the DevTime's, filled
// field by field without checking: the recorder judges the times it is given.
template <class VendorTime>
VendorTime ToVendorTime(const OV::DevTime& t) {
    return VendorTime{uint32_t(t.year), uint32_t(t.month),  uint32_t(t.day),
                      uint32_t(t.hour), uint32_t(t.minute), uint32_t(t.second)};
}

template <class VendorTime>
OV::DevTime VendorToDevTime(const VendorTime& t) {
    return OV::DevTime{int32_t(t.year), int32_t(t.month),  int32_t(t.day),
                       int32_t(t.hour), int32_t(t.minute), int32_t(t.second)};
}

}  // namespace pluginkit
}  // namespace OV
