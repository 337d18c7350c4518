#include "record_range.h"

#include <cstdio>
#include <tuple>

namespace ovctl {
namespace {

bool leapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// A time the recorder can be asked about, so that a typing mistake is told as
// such instead of coming back as the recorder's refusal.
OV::DevTime parseTime(const std::string& name, const std::string& text) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    OV::DevTime t{};
    char tail = 0;
    const bool read = std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &t.year, &t.month, &t.day, &t.hour,
                                  &t.minute, &t.second, &tail) == 6;
    const bool valid = read && t.year >= 1400 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
                       t.day <= kDays[t.month - 1] + (t.month == 2 && leapYear(t.year) ? 1 : 0) && t.hour >= 0 &&
                       t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 59;
    if (!valid) {
        throw UsageError(name + " wants a time \"YYYY-MM-DD hh:mm:ss\", not \"" + text + "\"");
    }
    return t;
}

auto fields(const OV::DevTime& t) {
    return std::make_tuple(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

}  // namespace

RecordRange parseRecordRange(Args& args) {
    RecordRange r;
    static_cast<DeviceChannel&>(r) = parseDeviceChannel(args);
    r.from = parseTime("--from", args.require("--from"));
    r.to = parseTime("--to", args.require("--to"));
    if (fields(r.to) < fields(r.from)) {
        throw UsageError("--to is before --from");
    }
    return r;
}

std::string timeText(const OV::DevTime& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

}  // namespace ovctl
