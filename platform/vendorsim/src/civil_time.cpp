/*
 * Converts between calendar fields and a count of seconds, checking every field before converting,
 * and parses "YYYY-MM-DD hh:mm:ss" text into that count, throwing on text that does not match or
 * names no real time.
 */
#include <ov/vendorsim/civil_time.h>

#include <cstdio>
#include <stdexcept>

#include <ov/calendar/civil_days.h>

namespace vendorsim {

using OV::calendar::DaysFromCivil;
using OV::calendar::DaysInMonth;

int64_t CivilSeconds(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, int64_t second) {
    return DaysFromCivil(year, month, day) * OV::calendar::kDaySeconds + hour * 3600 + minute * 60 + second;
}

bool ToSeconds(const CivilTime& t, int64_t& seconds, uint32_t firstYear) {
    // The month is tested before DaysInMonth is called, and || stops at the first failing test, so
    // DaysInMonth only ever sees months 1 to 12; a day such as the 31st of April is refused here.
    if (t.year < firstYear || t.year > 9999 || t.month < 1 || t.month > 12 || t.day < 1 ||
        t.day > DaysInMonth(t.year, t.month) || t.hour > 23 || t.minute > 59 || t.second > 59) {
        return false;
    }
    seconds = CivilSeconds(t.year, t.month, t.day, t.hour, t.minute, t.second);
    return true;
}

CivilTime ToCivilTime(int64_t seconds) {
    int64_t days = 0;
    int64_t rest = 0;
    OV::calendar::SplitDays(seconds, days, rest);
    const OV::calendar::CivilDate date = OV::calendar::CivilFromDays(days);
    CivilTime t;
    t.year = uint32_t(date.year);
    t.month = uint32_t(date.month);
    t.day = uint32_t(date.day);
    // rest is taken as the seconds into the day: 3725 gives 1:02:05.
    t.hour = uint32_t(rest / 3600);
    t.minute = uint32_t(rest / 60 % 60);
    t.second = uint32_t(rest % 60);
    return t;
}

int64_t ParseTimeText(const std::string& text, uint32_t firstYear) {
    CivilTime t;
    char tail = 0;
    int64_t seconds = 0;
    // A seventh conversion means text follows the seconds, so a trailing space or letter makes the
    // count 7 and the text is refused.
    if (std::sscanf(text.c_str(), "%4u-%2u-%2u %2u:%2u:%2u%c", &t.year, &t.month, &t.day, &t.hour, &t.minute, &t.second,
                    &tail) != 6 ||
        !ToSeconds(t, seconds, firstYear)) {
        throw std::runtime_error("\"" + text + "\" is not a time \"YYYY-MM-DD hh:mm:ss\"");
    }
    return seconds;
}

}  // namespace vendorsim
