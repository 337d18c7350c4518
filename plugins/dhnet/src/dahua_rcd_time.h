#pragma once

#include <cstdint>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <dhnetsdk/dhnet_sdk.h>

#include <ov/contracts.h>

namespace dahua {

// Field by field, without checking: the recorder judges the times it is given.
DhTime ToDhTime(const OV::DevTime& time);
OV::DevTime ToDevTime(const DhTime& time);

// The time as a calendar value. An impossible date (day outside 1-31 or not in
// its month, month outside 1-12, year outside 1400-10000) throws an
// std::out_of_range; clock fields are taken as they come.
boost::posix_time::ptime ToPtime(const OV::DevTime& time);
boost::posix_time::ptime ToPtime(const DhTime& time);
DhTime ToDhTime(const boost::posix_time::ptime& time);

}  // namespace dahua
