/*
 * Converts device times to seconds since 1970 and back with the calendar's civil-day arithmetic,
 * checking date fields only on the way in.
 */
#include <ov/pluginkit/dev_time.h>

#include <stdexcept>

#include <ov/calendar/civil_days.h>

namespace OV {
namespace pluginkit {

const int32_t kFirstYear = 1400;
const int32_t kLastYear = 10000;

int64_t ToSeconds(const OV::DevTime& t) {
    if (t.year < kFirstYear || t.year > kLastYear) {
        throw std::out_of_range("year outside 1400 to 10000");
    }
    if (t.month < 1 || t.month > 12) {
        throw std::out_of_range("month outside 1 to 12");
    }
    if (t.day < 1 || t.day > calendar::DaysInMonth(t.year, t.month)) {
        throw std::out_of_range("day not in its month");
    }
    // Hour, minute and second are added unchecked, so 24:00:00 of one day equals midnight of the
    // next.
    return calendar::DaysFromCivil(t.year, t.month, t.day) * calendar::kDaySeconds + int64_t(t.hour) * 3600 +
           int64_t(t.minute) * 60 + int64_t(t.second);
}

OV::DevTime FromSeconds(int64_t seconds) {
    int64_t days = 0;
    int64_t second = 0;
    // The clock fields are cut from the seconds left within the day: 3725 gives 1:02:05.
    calendar::SplitDays(seconds, days, second);
    const calendar::CivilDate d = calendar::CivilFromDays(days);
    return OV::DevTime{int32_t(d.year),        int32_t(d.month),          int32_t(d.day),
                       int32_t(second / 3600), int32_t(second / 60 % 60), int32_t(second % 60)};
}

}  // namespace pluginkit
}  // namespace OV
