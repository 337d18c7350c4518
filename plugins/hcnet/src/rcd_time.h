#pragma once

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <hcnetsdk/hcnet_sdk.h>

#include <ov/contracts.h>

namespace hik {

// Field by field, without checking: the recorder judges the times it is given.
HcTime ToHcTime(const OV::DevTime& time);
OV::DevTime ToDevTime(const HcTime& time);

// The time as a calendar value. An impossible date (day outside 1-31 or not in
// its month, month outside 1-12, year outside 1400-10000) throws an
// std::out_of_range; clock fields are taken as they come.
boost::posix_time::ptime ToPtime(const OV::DevTime& time);
boost::posix_time::ptime ToPtime(const HcTime& time);
HcTime ToHcTime(const boost::posix_time::ptime& time);

// The search condition of a time range on a channel: every file type and lock
// state, no card number, answered from the recorder's index.
HcFileCond FileCondition(int32_t channel, const OV::DevTime& begin, const OV::DevTime& end);

}  // namespace hik
