// ovctl find: lists a channel's recordings in a time range (slot 6, or the
// server-style search of slot 10 for types without record channels).

#include <cstdio>
#include <string>

#include <ov/devcore.h>

#include "commands.h"
#include "core_session.h"
#include "device_slot.h"
#include "record_range.h"

namespace ovctl {

const char* const kFindUsage =
    "usage: ovctl find --type T [--addr A] [--user U] [--pass P] --chan C\n"
    "                  --from \"YYYY-MM-DD hh:mm:ss\" --to \"YYYY-MM-DD hh:mm:ss\"\n"
    "\n"
    "Lists the recordings of channel C of a device of type T that touch the range,\n"
    "in the device's order: begin, end and size in bytes, one a line, then their\n"
    "number. Times are the device's local time. A type without record channels\n"
    "(a server in front of the devices) is asked through its server-style search.\n";

namespace {

// One line per recording: begin and end as timeText formats them, then the size right-aligned in
// ten columns.
void printRecording(const OV::DevTime& start, const OV::DevTime& end, long long size) {
    std::printf("%s  %s  %10lld bytes\n", timeText(start).c_str(), timeText(end).c_str(), size);
}

// Slot 10: the type's search hands back an iterator over its results.
int findThroughServerSearch(const RecordRange& r, VideoDevSDK& sdk) {
    OvSmsFindFileOpt opt = {
        r.type.c_str(), r.addr.c_str(), r.user.c_str(), r.pass.c_str(), r.chan.c_str(), r.from, r.to};
    OvSmsFindIter next;
    const int32_t result = sdk.FindFile(&opt, next);
    if (result != 0) {
        throw OV::ovnexception_imp(result, "the record search failed");
    }
    int count = 0;
    // d starts zeroed; the loop runs while next returns 0, printing each result it fills into d.
    OvSmsFindData d = {};
    while (next(&d) == 0) {
        ++count;
        printRecording(OV::DevTime{d.startYear, d.startMonth, d.startDay, d.startHour, d.startMinute, d.startSecond},
                       OV::DevTime{d.endYear, d.endMonth, d.endDay, d.endHour, d.endMinute, d.endSecond}, d.size);
    }
    std::printf("%d recording%s\n", count, count == 1 ? "" : "s");
    return 0;
}

}  // namespace

int runFind(Args& args) {
    const RecordRange r = parseRecordRange(args);
    args.finish();

    CoreSession core;
    const boost::shared_ptr<VideoDevSDK> sdk = deviceSdk(r.type);
    // Types with FindFile but no GetRcdChan are searched through slot 10; every other type must
    // offer QueryRcd.
    if (sdk->FindFile && !sdk->GetRcdChan) {
        return findThroughServerSearch(r, *sdk);
    }
    // Called here only to insist that the type offers QueryRcd; the search itself goes through
    // OV::QueryRcd.
    requireSlot(sdk->QueryRcd, r.type, "record searches");
    OV::QueryRcdOpt opt;
    // Only the RcdChanOpt base part is assigned from the range, so the callback set below is left
    // untouched.
    static_cast<OV::RcdChanOpt&>(opt) = rcdChanOpt(r);
    int count = 0;
    // The callback runs once per recording and captures count by reference, so count is final once
    // QueryRcd returns.
    opt.callback = [&count](OV::RcdInfo* info) {
        ++count;
        printRecording(info->start, info->end, info->size);
    };
    const int32_t result = OV::QueryRcd(&opt);
    // A failed search throws even after some recordings were printed, so no count line follows
    // them.
    if (result != 0) {
        throw OV::ovnexception_imp(result, "the record search failed");
    }
    std::printf("%d recording%s\n", count, count == 1 ? "" : "s");
    return 0;
}

}  // namespace ovctl
