#pragma once

// Civil dates and times of the proleptic Gregorian calendar as seconds, for
// the time a playback shows: its start plus what the decoder has played.

#include <cstdint>

#include <boost/optional.hpp>

#include <ov/contracts.h>

namespace sms {

// Seconds since 1970-01-01 00:00:00; none for a date that does not exist
// (month outside 1..12, a day the month lacks, a year outside 1..9999, a time
// of day outside 00:00:00..23:59:59).
boost::optional<int64_t> secondsOf(const OV::DevTime& t);
OV::DevTime timeOfSeconds(int64_t seconds);

}  // namespace sms
