#include <ov/pluginkit/dev_time.h>

#include <boost/date_time/gregorian/gregorian_types.hpp>

namespace OV {
namespace pluginkit {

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

OV::DevTime ToDevTime(const boost::posix_time::ptime& time) {
    const boost::gregorian::date d = time.date();
    const boost::posix_time::time_duration c = time.time_of_day();
    return OV::DevTime{int32_t(d.year()),  int32_t(d.month()),   int32_t(d.day()),
                       int32_t(c.hours()), int32_t(c.minutes()), int32_t(c.seconds())};
}

}  // namespace pluginkit
}  // namespace OV
