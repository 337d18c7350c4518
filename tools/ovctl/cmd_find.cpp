// ovctl find: lists a channel's recordings in a time range (slot 6).

#include <cstdio>
#include <string>

#include <ov/devcore.h>

#include "commands.h"
#include "core_session.h"
#include "record_range.h"

namespace ovctl {

const char* const kFindUsage =
    "usage: ovctl find --type T [--addr A] [--user U] [--pass P] --chan C\n"
    "                  --from \"YYYY-MM-DD hh:mm:ss\" --to \"YYYY-MM-DD hh:mm:ss\"\n"
    "\n"
    "Lists the recordings of channel C of a device of type T that touch the range,\n"
    "in the device's order: begin, end and size in bytes, one a line, then their\n"
    "number. Times are the device's local time.\n";

int runFind(Args& args) {
    const RecordRange r = parseRecordRange(args);
    args.finish();

    CoreSession core;
    OV::QueryRcdOpt opt;
    opt.type = r.type.c_str();
    opt.addr = r.addr.c_str();
    opt.user = r.user.c_str();
    opt.passw = r.pass.c_str();
    opt.chan = r.chan.c_str();
    opt.start = r.from;
    opt.end = r.to;
    int count = 0;
    opt.callback = [&count](OV::RcdInfo* info) {
        ++count;
        std::printf("%s  %s  %10d bytes\n", timeText(info->start).c_str(), timeText(info->end).c_str(), info->size);
    };
    const int32_t result = OV::QueryRcd(&opt);
    if (result != 0) {
        throw OV::ovnexception_imp(result, "the record search failed");
    }
    std::printf("%d recording%s\n", count, count == 1 ? "" : "s");
    return 0;
}

}  // namespace ovctl
