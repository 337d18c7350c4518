#include "dahua_rcd_time.h"

#include <boost/date_time/gregorian/gregorian_types.hpp>

namespace dahua {

DhTime ToDhTime(const OV::DevTime& t) {
    return DhTime{uint32_t(t.year), uint32_t(t.month),  uint32_t(t.day),
                  uint32_t(t.hour), uint32_t(t.minute), uint32_t(t.second)};
}

OV::DevTime ToDevTime(const DhTime& t) {
    return OV::DevTime{int32_t(t.year), int32_t(t.month),  int32_t(t.day),
                       int32_t(t.hour), int32_t(t.minute), int32_t(t.second)};
}

boost::posix_time::ptime ToPtime(const OV::DevTime& t) {
    // the date's constructor checks year, month and day of month, throwing
    // exceptions derived from std::out_of_range; values beyond an unsigned
    // short must not wrap into a valid year first
    if (t.year < 1400 || t.year > 10000) {
        throw boost::gregorian::bad_year();
    }
    const boost::gregorian::date day(static_cast<unsigned short>(t.year), static_cast<unsigned short>(t.month),
                                     static_cast<unsigned short>(t.day));
    return boost::posix_time::ptime(day, boost::posix_time::hours(t.hour) + boost::posix_time::minutes(t.minute) +
                                             boost::posix_time::seconds(t.second));
}

boost::posix_time::ptime ToPtime(const DhTime& t) {
    return ToPtime(ToDevTime(t));
}

DhTime ToDhTime(const boost::posix_time::ptime& time) {
    const boost::gregorian::date d = time.date();
    const boost::posix_time::time_duration c = time.time_of_day();
    return DhTime{uint32_t(d.year()),  uint32_t(d.month()),   uint32_t(d.day()),
                  uint32_t(c.hours()), uint32_t(c.minutes()), uint32_t(c.seconds())};
}

}  // namespace dahua
