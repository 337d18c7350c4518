/*
 * Parses and checks the record commands' device channel and time range, and converts device times
 * to and from a plain count of seconds so they can be compared and stepped.
 */
#include "record_range.h"

#include <cstdio>

#include <ov/calendar/civil_days.h>

namespace ovctl {
namespace {

// A time the device can be asked about, so that a typing mistake is told as
// such instead of coming back as the device's refusal.
OV::DevTime parseTime(const std::string& name, const std::string& text) {
    OV::DevTime t{};
    char tail = 0;
    // The trailing %c is filled only when text follows the seconds, which makes the count 7, so
    // "…:05x" is refused.
    const bool read = std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &t.year, &t.month, &t.day, &t.hour,
                                  &t.minute, &t.second, &tail) == 6;
    // The day is checked against the month's real length, so day 30 of month 2 is refused; years
    // below 1400 are refused too.
    const bool valid = read && t.year >= 1400 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
                       t.day <= OV::calendar::DaysInMonth(t.year, t.month) && t.hour >= 0 && t.hour <= 23 &&
                       t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 59;
    if (!valid) {
        throw UsageError(name + " wants a time \"YYYY-MM-DD hh:mm:ss\", not \"" + text + "\"");
    }
    return t;
}

}  // namespace

TimeRange parseTimeRange(Args& args, const std::string& fromName, const std::string& toName) {
    TimeRange r;
    r.from = parseTime(fromName, args.require(fromName));
    r.to = parseTime(toName, args.require(toName));
    // Equal times pass; only a to strictly earlier than from is refused.
    if (secondsOf(r.to) < secondsOf(r.from)) {
        throw UsageError(toName + " is before " + fromName);
    }
    return r;
}

RecordRange parseRecordRange(Args& args) {
    RecordRange r;
    // Each base part is assigned through a reference to it, filling the two halves in turn.
    static_cast<DeviceChannel&>(r) = parseDeviceChannel(args);
    static_cast<TimeRange&>(r) = parseTimeRange(args, "--from", "--to");
    return r;
}

OV::RcdChanOpt rcdChanOpt(const RecordRange& r) {
    // The options point into the range's strings, so they stay valid only while the range lives
    // unchanged.
    OV::RcdChanOpt opt;
    opt.type = r.type.c_str();
    opt.addr = r.addr.c_str();
    opt.user = r.user.c_str();
    opt.passw = r.pass.c_str();
    opt.chan = r.chan.c_str();
    opt.start = r.from;
    opt.end = r.to;
    return opt;
}

std::string timeText(const OV::DevTime& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

int64_t secondsOf(const OV::DevTime& t) {
    return OV::calendar::DaysFromCivil(t.year, t.month, t.day) * OV::calendar::kDaySeconds + t.hour * 3600 +
           t.minute * 60 + t.second;
}

OV::DevTime timeAt(int64_t seconds) {
    int64_t days = 0;
    int64_t second = 0;
    // Splits the count into whole days and the seconds into that day; 3661 seconds into a day
    // gives 01:01:01.
    OV::calendar::SplitDays(seconds, days, second);
    const OV::calendar::CivilDate d = OV::calendar::CivilFromDays(days);
    return OV::DevTime{int32_t(d.year),        int32_t(d.month),          int32_t(d.day),
                       int32_t(second / 3600), int32_t(second / 60 % 60), int32_t(second % 60)};
}

}  // namespace ovctl
