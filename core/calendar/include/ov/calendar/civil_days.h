#pragma once

// The proleptic Gregorian calendar as day counts from 1970-01-01 (Howard
// Hinnant's days_from_civil and civil_from_days), exact for any year, with
// no time zone and no C library state. Shared by whatever turns dates into
// seconds and back: the client library, the simulated devices.

#include <cstdint>

namespace OV {
namespace calendar {

constexpr int64_t kDaySeconds = 86400;

struct CivilDate {
    int64_t year;
    int64_t month;  // 1..12
    int64_t day;    // 1..31
};

inline bool LeapYear(int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// month 1..12
inline int64_t DaysInMonth(int64_t y, int64_t m) {
    static const int64_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && LeapYear(y) ? 29 : days[m - 1];
}

inline int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

inline CivilDate CivilFromDays(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    return CivilDate{yoe + era * 400 + (m <= 2), m, d};
}

// Seconds split into whole days and the seconds of the last day (0..86399),
// days rounded down also before 1970.
inline void SplitDays(int64_t seconds, int64_t& days, int64_t& secondOfDay) {
    days = seconds / kDaySeconds;
    secondOfDay = seconds % kDaySeconds;
    if (secondOfDay < 0) {
        secondOfDay += kDaySeconds;
        --days;
    }
}

}  // namespace calendar
}  // namespace OV
