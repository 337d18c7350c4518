// ovctl sms-*: the management-server client by hand, against a server
// address (for instance a running smssim).

#include <cstdio>
#include <stdexcept>
#include <string>

#include <ov/servclient.h>

#include "commands.h"
#include "record_range.h"
#include "sms_common.h"

namespace ovctl {

// Four commands that use a management-server client by hand. Each one reads its login options
// (and, depending on the command, a channel, a time range or a command code), calls args.finish,
// sets up an SmsLibrary and then opens the login. The requests that follow go through check with a
// label naming them. sms-find walks a search handle until KelSms_Find_Next stops returning 0, then
// closes it. sms-ptz follows its command with a database request, because the command itself gets
// no answer.
const char* const kSmsLoginUsage =
    "usage: ovctl sms-login --addr HOST[:PORT] [--user NAME] [--password TEXT]\n"
    "\n"
    "Logs in to a management server, prints the login handle and logs out.\n"
    "\n" OVCTL_SMS_LOGIN_OPTIONS
    "\n"
    "A refused login prints the server's code and exits with 1; a login the\n"
    "client gives up (-1) says what a connection of ovctl's own to the address\n"
    "finds: no server there, or no answer from it.\n";

const char* const kSmsDbUsage =
    "usage: ovctl sms-db --addr HOST[:PORT] [--user NAME] [--password TEXT]\n"
    "\n"
    "Logs in and prints the server's database connection data.\n"
    "\n" OVCTL_SMS_LOGIN_OPTIONS;

const char* const kSmsFindUsage =
    "usage: ovctl sms-find --addr HOST[:PORT] [login options] (--id ID | device options)\n"
    "                      --start \"YYYY-MM-DD hh:mm:ss\" --end \"YYYY-MM-DD hh:mm:ss\"\n"
    "\n"
    "Logs in, searches the recordings of a channel in a time range (real dates,\n"
    "the start not after the end) and prints one line per recording.\n"
    "\n" OVCTL_SMS_LOGIN_OPTIONS "\n" OVCTL_SMS_CHANNEL_OPTIONS;

const char* const kSmsPtzUsage =
    "usage: ovctl sms-ptz --addr HOST[:PORT] [login options] (--id ID | device options)\n"
    "                     --cmd N [--param N]\n"
    "\n"
    "Logs in and sends one pan-tilt-zoom command (the server does not answer\n"
    "it); one database request afterwards makes sure the server has read it.\n"
    "\n" OVCTL_SMS_LOGIN_OPTIONS "\n" OVCTL_SMS_CHANNEL_OPTIONS
    "  --cmd N              command code, passed through\n"
    "  --param N            parameter, passed through (default 0)\n";

int runSmsLogin(Args& args) {
    SmsLogin login(args);
    args.finish();
    // The library is set up only after all options are parsed, so a usage error never touches the
    // client.
    SmsLibrary library;
    login.open();
    std::printf("logged in to %s: login handle %d\n", login.addr().c_str(), login.handle());
    return 0;
}

int runSmsDb(Args& args) {
    SmsLogin login(args);
    args.finish();
    SmsLibrary library;
    login.open();
    OvSmsDBInfo info;
    // The database data is printed field by field exactly as the server sent it.
    check(KelSms_GetDB(login.handle(), &info), "database request");
    std::printf("dbaddr     %s\ndbport     %u\ndbname     %s\ndbusername %s\ndbpassword %s\n", info.addr,
                static_cast<unsigned>(info.port), info.dbname, info.user, info.passw);
    return 0;
}

int runSmsFind(Args& args) {
    SmsLogin login(args);
    const Channel c = channelOf(args);
    const TimeRange range = parseTimeRange(args, "--start", "--end");
    args.finish();
    SmsLibrary library;
    login.open();
    const OV::DevTime& s = range.from;
    const OV::DevTime& e = range.to;
    // Filled by the find call with the handle that KelSms_Find_Next and KelSms_Find_Close take.
    int32_t search = 0;
    // A channel given by --id uses the ID search. Otherwise the device's type, address, login and
    // channel name identify it.
    if (c.byId()) {
        KelSmsFindByIdOpt opt{login.handle(), c.id.c_str(), s.year,  s.month, s.day,  s.hour,   s.minute,
                              s.second,       e.year,       e.month, e.day,   e.hour, e.minute, e.second};
        check(KelSms_Find_Rcd_ByID(&opt, &search), "record search");
    } else {
        KelSmsFindOpt opt{login.handle(), c.type.c_str(), c.addr.c_str(), c.user.c_str(), c.passw.c_str(),
                          c.chan.c_str(), s.year,         s.month,        s.day,          s.hour,
                          s.minute,       s.second,       e.year,         e.month,        e.day,
                          e.hour,         e.minute,       e.second};
        check(KelSms_Find_Rcd(&opt, &search), "record search");
    }
    int count = 0;
    OvSmsFindData d{};
    // Stops at the first nonzero result. The same record is refilled on each turn, and count gives
    // the total printed.
    while (KelSms_Find_Next(search, &d) == 0) {
        std::printf("%04d-%02d-%02d %02d:%02d:%02d  %04d-%02d-%02d %02d:%02d:%02d  %lld bytes\n", d.startYear,
                    d.startMonth, d.startDay, d.startHour, d.startMinute, d.startSecond, d.endYear, d.endMonth,
                    d.endDay, d.endHour, d.endMinute, d.endSecond, static_cast<long long>(d.size));
        ++count;
    }
    // The search handle is closed even when nothing was found, and "0 recording(s)" is printed.
    KelSms_Find_Close(search);
    std::printf("%d recording(s)\n", count);
    return 0;
}

int runSmsPtz(Args& args) {
    SmsLogin login(args);
    const Channel c = channelOf(args);
    const int32_t cmd = numberOf(args, "--cmd", true);
    // Parsed like --cmd but as the optional one, which defaults to 0.
    const int32_t param = numberOf(args, "--param", false);
    args.finish();
    SmsLibrary library;
    login.open();
    if (c.byId()) {
        KelSmsPtzByIdOpt opt{login.handle(), c.id.c_str(), cmd, param};
        check(KelSms_PTZCtrol_ByID(&opt), "pan-tilt-zoom command");
    } else {
        KelSmsPtzOpt opt{
            login.handle(), c.type.c_str(), c.addr.c_str(), c.user.c_str(), c.passw.c_str(), c.chan.c_str(), cmd,
            param};
        check(KelSms_PTZCtrol_Other(&opt), "pan-tilt-zoom command");
    }
    // Commands are queued without an answer, and logging out drops the
    // queue: a request answered after it proves the command was written.
    OvSmsDBInfo info;
    // The answer to this request shows the queued command was written before the login goes away.
    check(KelSms_GetDB(login.handle(), &info), "confirming request");
    std::printf("sent command %d with parameter %d\n", cmd, param);
    return 0;
}

}  // namespace ovctl
