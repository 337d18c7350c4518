/*
 * Converts a DevTime to seconds since 1970-01-01 and back, using the civil-day helpers. secondsOf
 * validates each field before converting.
 */
#include "calendar_time.h"

#include <ov/calendar/civil_days.h>

namespace sms {

using OV::calendar::DaysFromCivil;
using OV::calendar::DaysInMonth;
using OV::calendar::kDaySeconds;

boost::optional<int64_t> secondsOf(const OV::DevTime& t) {
    // The day is checked against its own month and year, so 2023-02-29 gives none while 2024-02-29
    // passes.
    if (t.year < 1 || t.year > 9999 || t.month < 1 || t.month > 12 || t.day < 1 ||
        t.day > DaysInMonth(t.year, t.month) || t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 ||
        t.second < 0 || t.second > 59) {
        return boost::none;
    }
    // For example, 1970-01-02 01:00:00 gives 1*86400 + 3600 = 90000.
    return DaysFromCivil(t.year, t.month, t.day) * kDaySeconds + t.hour * 3600 + t.minute * 60 + t.second;
}

OV::DevTime timeOfSeconds(int64_t seconds) {
    int64_t days = 0;
    int64_t rest = 0;
    // SplitDays yields whole days plus the seconds into the day. For example, 90000 gives 1 day
    // and 3600 seconds, which is 01:00:00.
    OV::calendar::SplitDays(seconds, days, rest);
    const OV::calendar::CivilDate date = OV::calendar::CivilFromDays(days);
    return OV::DevTime{static_cast<int32_t>(date.year),      static_cast<int32_t>(date.month),
                       static_cast<int32_t>(date.day),       static_cast<int32_t>(rest / 3600),
                       static_cast<int32_t>(rest / 60 % 60), static_cast<int32_t>(rest % 60)};
}

}  // namespace sms
