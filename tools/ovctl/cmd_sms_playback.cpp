// ovctl sms-playback: a recorded range played through a management server
// into a window until its end, with a status line.

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "commands.h"
#include "range_end.h"
#include "record_range.h"
#include "run_scope.h"
#include "run_window.h"
#include "sms_common.h"
#include "speed_option.h"
#include "status_line.h"

namespace ovctl {

const char* const kSmsPlaybackUsage =
    "usage: ovctl sms-playback --addr HOST[:PORT] [login options] (--id ID | device options)\n"
    "                          --from \"YYYY-MM-DD hh:mm:ss\" --to \"YYYY-MM-DD hh:mm:ss\"\n"
    "                          [--speed S] (--window | --wid ID) [--seconds N]\n"
    "\n"
    "Plays a recorded time range through the server into a window until the\n"
    "range has been shown to its end; the status line shows the time in the\n"
    "picture.\n"
    "\n" OVCTL_SMS_LOGIN_OPTIONS "\n" OVCTL_SMS_CHANNEL_OPTIONS
    "  --speed S            playing speed (1/16 to 16) once the first picture is there\n"
    "                       (default 1)\n" OVCTL_SMS_SHOW_OPTIONS;

namespace {

using Clock = std::chrono::steady_clock;

// Reads --window and --wid and refuses both together. The RunWindow is returned by value, so the
// caller owns it for the whole run.
RunWindow openWindow(Args& args, const char* command, const std::string& title) {
    const bool window = args.flag("--window");
    const auto wid = args.windowId("--wid");
    if (window && wid) {
        throw UsageError("--window and --wid exclude each other");
    }
    return RunWindow(command, window, wid, title, RunWindow::WithoutDisplay::Fail);
}

}  // namespace

int runSmsPlayback(Args& args) {
    SmsLogin login(args);
    const Channel c = channelOf(args);
    const TimeRange range = parseTimeRange(args, "--from", "--to");
    const float speed = speedFactor(args).value_or(1.0f);
    const long long seconds = runSeconds(args);
    RunWindow window = openWindow(args, "sms-playback", "ovctl sms-playback: " + (c.byId() ? c.id : c.chan));
    args.finish();
    // Playback has no raw path and can only be shown, so it needs a window handle.
    if (window.handle() == 0) {
        throw UsageError("sms-playback needs --window or --wid");
    }
    SmsLibrary library;
    InterruptScope interrupts;
    login.open();
    const OV::DevTime& s = range.from;
    const OV::DevTime& e = range.to;
    int32_t playback = 0;
    // The id form and the device form take the same window, then the range's start and end fields,
    // year to second, in that order.
    if (c.byId()) {
        KEL_PLAY_BACK_BY_ID opt{login.handle(), c.id.c_str(), window.handle(), s.year,   s.month,
                                s.day,          s.hour,       s.minute,        s.second, e.year,
                                e.month,        e.day,        e.hour,          e.minute, e.second};
        check(KelSms_PlayBack_By_ID(&opt, &playback), "playback");
    } else {
        KEL_PLAY_BACK_BY_ALL opt{login.handle(), c.type.c_str(),  c.addr.c_str(), c.user.c_str(), c.passw.c_str(),
                                 c.chan.c_str(), window.handle(), s.year,         s.month,        s.day,
                                 s.hour,         s.minute,        s.second,       e.year,         e.month,
                                 e.day,          e.hour,          e.minute,       e.second};
        check(KelSms_PlayBack(&opt, &playback), "playback");
    }
    // the playback logs in on its own connection with the login's credentials
    login.close();
    // A speed of exactly 1 needs no call. Any other speed is retried on each turn until the
    // library accepts it.
    bool speedSet = speed == 1.0f;
    StatusLine status;
    const Clock::time_point start = Clock::now();
    Clock::time_point lastStatus = start;
    RangeEnd end(range.from, range.to, start);
    RangeEnd::State state = RangeEnd::State::Playing;
    for (;;) {
        std::this_thread::sleep_for(kPollEvery);
        const Clock::time_point now = Clock::now();
        if (!speedSet) {
            KelSmsPlayBackSpeed opt{playback, speed};
            speedSet = KelSms_PlayBackSetSpeed(&opt) == 0;
        }
        // Reads the time printed in the picture. RangeEnd is fed only when the query succeeds, so
        // a failed turn leaves it with the last shown time.
        KelSmsPlayBackTime shown{playback, 0, 0, 0, 0, 0, 0};
        if (KelSms_PlayBackGetOsdTime(&shown) == 0) {
            end.shown(OV::DevTime{shown.year, shown.month, shown.day, shown.hour, shown.minute, shown.second}, now);
        }
        // These exits leave state at Playing, so an interrupt, the time limit or a closed window
        // ends the run with status 0.
        if (InterruptScope::interrupted() || now - start >= std::chrono::seconds(seconds) || window.gone()) {
            break;
        }
        // Until the speed is accepted, RangeEnd judges progress at speed 1, which is the speed
        // actually playing.
        state = end.state(speedSet ? speed : 1.0, now);
        // Ended and StoodStill both end the loop; only StoodStill later makes the exit status 1.
        if (state != RangeEnd::State::Playing) {
            break;
        }
        if (now - lastStatus >= kStatusEvery) {
            char line[160];
            std::snprintf(line, sizeof line, "%.1f s  showing %s  speed %g%s",
                          std::chrono::duration<double>(now - start).count(), timeText(end.onScreen()).c_str(), speed,
                          speedSet ? "" : " (waiting for the first picture)");
            status.show(line);
            lastStatus = now;
        }
    }
    // The playback is stopped before the summary, whichever way the loop ended.
    KelSms_StopPlayBack(playback);
    status.finish();
    std::printf("played up to %s%s\n", timeText(end.onScreen()).c_str(),
                state == RangeEnd::State::Ended ? ", the end" : "");
    if (state == RangeEnd::State::StoodStill) {
        std::fprintf(stderr, "ovctl sms-playback: the time in the picture stood still for %lld s before the end\n",
                     static_cast<long long>(RangeEnd::kGiveUpAfter.count()));
        return 1;
    }
    return 0;
}

}  // namespace ovctl
