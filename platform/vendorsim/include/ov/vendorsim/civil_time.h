#pragma once

#include <cstdint>
#include <string>

namespace vendorsim {

// A date and time of day as a recorder's local clock reads it, without time
// zone; the fields of every make's time record.
struct CivilTime {
    uint32_t year = 0;
    uint32_t month = 0;
    uint32_t day = 0;
    uint32_t hour = 0;
    uint32_t minute = 0;
    uint32_t second = 0;
};

// Recorder time: seconds of a proleptic Gregorian calendar, 0 at
// 1970-01-01 00:00:00 of the recorder's clock.
int64_t CivilSeconds(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, int64_t second);
// False when a field is out of its range (day within its month) or the year
// is outside firstYear to 9999, as a make may know no earlier years.
bool ToSeconds(const CivilTime& time, int64_t& seconds, uint32_t firstYear = 0);
CivilTime ToCivilTime(int64_t seconds);
// "YYYY-MM-DD hh:mm:ss" as ToSeconds takes it; throws std::runtime_error otherwise.
int64_t ParseTimeText(const std::string& text, uint32_t firstYear = 0);

// A make's time record, which has the fields of CivilTime, to and from one.
template <class Record>
CivilTime FromRecord(const Record& r) {
    CivilTime t;
    t.year = r.year;
    t.month = r.month;
    t.day = r.day;
    t.hour = r.hour;
    t.minute = r.minute;
    t.second = r.second;
    return t;
}

template <class Record>
Record ToRecord(const CivilTime& t) {
    Record r{};
    r.year = t.year;
    r.month = t.month;
    r.day = t.day;
    r.hour = t.hour;
    r.minute = t.minute;
    r.second = t.second;
    return r;
}

}  // namespace vendorsim
