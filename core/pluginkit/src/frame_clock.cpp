/*
 * Stamps recorder blocks with the local clock's milliseconds since midnight.
 */
#include <ov/pluginkit/frame_clock.h>

#include <boost/date_time/posix_time/posix_time.hpp>

namespace OV {
namespace pluginkit {

int64_t TimeOfDayMs() {
    // Microseconds are truncated to whole milliseconds.
    return boost::posix_time::microsec_clock::local_time().time_of_day().total_microseconds() / 1000;
}

}  // namespace pluginkit
}  // namespace OV
