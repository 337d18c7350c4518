// ovctl set-time, chans, osd and plan: a device's clock, channel list,
// channel-name overlay and weekly record plan (slots 12, 15, 24 to 27).

#include <cstdio>
#include <cstring>
#include <string>

#include <ov/text/gbk.h>

#include "commands.h"
#include "core_session.h"
#include "device_channel.h"
#include "device_slot.h"

namespace ovctl {

// Each usage text below is printed with the UsageError of its command.
const char* const kSetTimeUsage =
    "usage: ovctl set-time --type T [--addr A] [--user U] [--pass P]\n"
    "\n"
    "Sets the device's clock to this machine's local time.\n";

const char* const kChansUsage =
    "usage: ovctl chans --type T [--addr A] [--user U] [--pass P]\n"
    "\n"
    "Lists the device's channels (name and id, one a line) through a login of\n"
    "its own.\n";

const char* const kOsdUsage =
    "usage: ovctl osd get|set --type T [--addr A] [--user U] [--pass P] --chan C\n"
    "                 [--name TEXT] [--show 0|1] [--x X] [--y Y]\n"
    "\n"
    "Prints channel C's name overlay, or changes the parts given (others stay).\n";

const char* const kPlanUsage =
    "usage: ovctl plan get|set --type T [--addr A] [--user U] [--pass P] --chan C\n"
    "                 [--day D --periods hh:mm-hh:mm[,hh:mm-hh:mm...]]\n"
    "\n"
    "Prints channel C's weekly record plan (days 0 to 6, up to six periods each),\n"
    "or gives day D the periods listed (none: \"\") and writes the plan back.\n";

namespace {

// Connection fields shared by set-time and chans; only --type is required, and the others default
// to empty strings.
struct Login {
    std::string type, addr, user, pass;
};

Login parseLogin(Args& args) {
    Login l;
    l.type = args.require("--type");
    l.addr = args.value("--addr").value_or("");
    l.user = args.value("--user").value_or("");
    l.pass = args.value("--pass").value_or("");
    return l;
}

// The word naming what to do; read after the options, whose values would
// otherwise pass for it.
std::string action(Args& args, const char* first, const char* second) {
    const std::optional<std::string> a = args.positional();
    // A missing word and any word other than the two choices both end in the same UsageError:
    // "ovctl osd show" gives "say get or set".
    if (!a || (*a != first && *a != second)) {
        throw UsageError(std::string("say ") + first + " or " + second);
    }
    return *a;
}

void printOsd(const OvSmsOsdOpt& o) {
    // strnlen caps the name at 32 bytes, so a name that fills its field without a terminating zero
    // still prints; the GBK bytes are converted to UTF-8 for the terminal.
    std::printf("name \"%s\" shown %u at (%u, %u)\n",
                ovtext::gbkToUtf8(std::string(o.name, strnlen(o.name, 32))).c_str(), o.showName, o.nameX, o.nameY);
}

void printPlan(const OvSmsRcdPlanOpt& p) {
    // All seven days print, each showing only its enabled periods, so disabled slots between
    // enabled ones are skipped; a day with none prints as "day 3: none".
    for (int d = 0; d < 7; ++d) {
        std::printf("day %d:", d);
        bool any = false;
        for (int i = 0; i < 6; ++i) {
            const OvSmsRcdPeriod& r = p.plan[d][i];
            if (r.enabled) {
                std::printf(" %02u:%02u:%02u-%02u:%02u:%02u", r.startHour, r.startMinute, r.startSecond, r.stopHour,
                            r.stopMinute, r.stopSecond);
                any = true;
            }
        }
        std::printf("%s\n", any ? "" : " none");
    }
}

// A time of day from 00:00 to 24:00, the end of the day.
bool clockTime(unsigned hour, unsigned minute) {
    // Hour 24 is accepted only as 24:00: 24:00 passes, while 24:30 and 23:60 fail.
    return (hour < 24 && minute < 60) || (hour == 24 && minute == 0);
}

// "08:00-12:00,14:30-18:00" into the day's six periods.
void parsePeriods(const std::string& text, OvSmsRcdPeriod (&day)[6]) {
    // The day is zeroed first, so slots after the last period given stay disabled, and an empty
    // text clears the whole day.
    std::memset(day, 0, sizeof day);
    std::size_t at = 0;
    int i = 0;
    while (at < text.size()) {
        const std::size_t comma = text.find(',', at);
        const std::string one = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        unsigned h1 = 0, m1 = 0, h2 = 0, m2 = 0;
        char tail = 0;
        // The %c must stay unmatched: trailing text such as "08:00-12:00x" makes sscanf return 5
        // and is rejected, and a seventh piece fails on i == 6. %2u also takes one digit, so
        // "8:5-9:0" reads as 08:05 to 09:00.
        if (i == 6 || std::sscanf(one.c_str(), "%2u:%2u-%2u:%2u%c", &h1, &m1, &h2, &m2, &tail) != 4 ||
            !clockTime(h1, m1) || !clockTime(h2, m2)) {
            throw UsageError("--periods: \"" + one + "\" (hh:mm-hh:mm from 00:00 to 24:00, up to six)");
        }
        // a device would keep a reversed period as given and never record in it
        if (h2 * 60 + m2 <= h1 * 60 + m1) {
            throw UsageError("--periods: \"" + one + "\" ends before it begins");
        }
        // Stores enabled = 1 with zero seconds; the hours fit uint8_t because clockTime allowed at
        // most 24.
        day[i++] = OvSmsRcdPeriod{1, uint8_t(h1), uint8_t(m1), 0, uint8_t(h2), uint8_t(m2), 0};
        // Without this break, npos + 1 would wrap to 0 and the text would be read again; a
        // trailing comma instead ends the loop with at == size.
        if (comma == std::string::npos) {
            break;
        }
        at = comma + 1;
    }
}

}  // namespace

int runSetTime(Args& args) {
    const Login l = parseLogin(args);
    // finish runs before any connection, so a misspelt option fails without touching the device.
    args.finish();
    CoreSession core;
    boost::shared_ptr<VideoDevSDK> sdk = deviceSdk(l.type);
    OvSmsSetTimeOpt opt{l.type.c_str(), l.addr.c_str(), l.user.c_str(), l.pass.c_str()};
    return report("clock set to this machine's local time", requireSlot(sdk->SetTime, l.type, "clock")(&opt));
}

int runChans(Args& args) {
    const Login l = parseLogin(args);
    args.finish();
    CoreSession core;
    boost::shared_ptr<VideoDevSDK> sdk = deviceSdk(l.type);
    OvSmsFindChanOpt opt{l.type.c_str(), l.addr.c_str(), l.user.c_str(), l.pass.c_str()};
    OvSmsChanIter next;
    const int32_t result = requireSlot(sdk->FindChan, l.type, "channel list")(&opt, next);
    if (result != 0) {
        return report("channel list", result);
    }
    int count = 0;
    OvSmsChanData data;
    int32_t end = 0;
    // next returns 0 for each channel it fills into data; the first other value ends the list and
    // is printed, while the command still exits 0.
    while ((end = next(&data)) == 0) {
        std::printf("%s\t%s\n", ovtext::gbkToUtf8(data.name).c_str(), data.id);
        ++count;
    }
    std::printf("%d channel%s (the list ended with %d)\n", count, count == 1 ? "" : "s", int(end));
    return 0;
}

int runOsd(Args& args) {
    const DeviceChannel d = parseDeviceChannel(args);
    // All options are read before action(), so none of their values can be taken as the get/set
    // word.
    const std::optional<std::string> name = args.value("--name");
    const std::optional<long long> show = args.number("--show", 0, 1);
    const std::optional<long long> x = args.number("--x", 0, 65535);
    const std::optional<long long> y = args.number("--y", 0, 65535);
    const std::string what = action(args, "get", "set");
    args.finish();
    if (what == "get" && (name || show || x || y)) {
        throw UsageError("osd get takes no --name, --show, --x or --y");
    }
    CoreSession core;
    boost::shared_ptr<VideoDevSDK> sdk = deviceSdk(d.type);
    OvSmsOsdOpt opt;
    // The struct starts zeroed, and GetOsd reads the current name, show flag and position into
    // this same struct.
    std::memset(&opt, 0, sizeof opt);
    opt.type = d.type.c_str();
    opt.addr = d.addr.c_str();
    opt.user = d.user.c_str();
    opt.passw = d.pass.c_str();
    opt.chan = d.chan.c_str();
    const int32_t got = requireSlot(sdk->GetOsd, d.type, "overlay")(&opt);
    // set reads first too, so the parts not given keep the device's values when written back; a
    // failed read ends both actions.
    if (got != 0 || what == "get") {
        if (got == 0) {
            printOsd(opt);
        }
        return report("overlay read", got);
    }
    if (name) {
        const std::string gbk = ovtext::utf8ToGbk(*name);
        // The limit counts GBK bytes, not UTF-8 characters; the >= leaves room for the terminating
        // zero.
        if (gbk.size() >= sizeof opt.name) {
            throw UsageError("--name is longer than the overlay's 31 bytes");
        }
        // Clearing the whole field first keeps a shorter new name from ending in the tail of the
        // old one.
        std::memset(opt.name, 0, sizeof opt.name);
        std::memcpy(opt.name, gbk.data(), gbk.size());
    }
    opt.showName = show ? uint32_t(*show) : opt.showName;
    opt.nameX = x ? uint32_t(*x) : opt.nameX;
    opt.nameY = y ? uint32_t(*y) : opt.nameY;
    // Shows the overlay as it is about to be written.
    printOsd(opt);
    return report("overlay written", requireSlot(sdk->SetOsd, d.type, "overlay")(&opt));
}

int runPlan(Args& args) {
    const DeviceChannel d = parseDeviceChannel(args);
    const std::optional<long long> day = args.number("--day", 0, 6);
    const std::optional<std::string> periods = args.value("--periods");
    const std::string what = action(args, "get", "set");
    args.finish();
    if (what == "set" && (!day || !periods)) {
        throw UsageError("plan set needs --day and --periods");
    }
    OvSmsRcdPlanOpt opt;
    std::memset(&opt, 0, sizeof opt);
    opt.type = d.type.c_str();
    opt.addr = d.addr.c_str();
    opt.user = d.user.c_str();
    opt.passw = d.pass.c_str();
    opt.chan = d.chan.c_str();
    OvSmsRcdPeriod newDay[6];
    // Periods are parsed before connecting, so a bad --periods fails without a login; with get
    // they are only checked. newDay is copied only in set, which requires --periods.
    if (periods) {
        parsePeriods(*periods, newDay);
    }
    CoreSession core;
    boost::shared_ptr<VideoDevSDK> sdk = deviceSdk(d.type);
    // The whole week is read first, so only day D differs when the plan is written back.
    const int32_t got = requireSlot(sdk->GetRcdPlan, d.type, "record plan")(&opt);
    if (got != 0 || what == "get") {
        if (got == 0) {
            printPlan(opt);
        }
        return report("record plan read", got);
    }
    // *day is present because set required it; the copy replaces all six periods of that day.
    std::memcpy(opt.plan[*day], newDay, sizeof newDay);
    printPlan(opt);
    return report("record plan written", requireSlot(sdk->SetRcdPlan, d.type, "record plan")(&opt));
}

}  // namespace ovctl
