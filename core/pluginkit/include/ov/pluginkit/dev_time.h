#pragma once

#include <cstdint>

#include <ov/contracts.h>

namespace OV {
namespace pluginkit {

// Seconds of the device's local clock, 0 at 1970-01-01 00:00:00, on the
// proleptic Gregorian calendar. The device layer takes years 1400 to 10000,
// one more than the usual date libraries know, so the arithmetic is our own.
// An impossible date (day outside 1-31 or not in its month, month outside
// 1-12, year outside 1400-10000) throws an std::out_of_range saying which
// field; clock fields are taken as they come, so 23:59:60 is the next day.
int64_t ToSeconds(const OV::DevTime& time);
OV::DevTime FromSeconds(int64_t seconds);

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
