// ovctl download: fetches a time range of a channel into a file (slot 14)
// with a progress bar.

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <ov/devcore.h>

#include "commands.h"
#include "core_session.h"
#include "device_slot.h"
#include "record_range.h"
#include "run_scope.h"
#include "status_line.h"

namespace ovctl {

const char* const kDownloadUsage =
    "usage: ovctl download --type T [--addr A] [--user U] [--pass P] --chan C\n"
    "                      --from \"YYYY-MM-DD hh:mm:ss\" --to \"YYYY-MM-DD hh:mm:ss\" --out FILE\n"
    "\n"
    "Downloads what channel C of a device of type T recorded in the range into\n"
    "FILE, as the device sends it. On a terminal a progress bar updates in place.\n"
    "The exit status is 0 only when the download reached 100 %.\n";

namespace {

using Clock = std::chrono::steady_clock;

// A download whose position stands still this long is taken as dead.
constexpr std::chrono::seconds kStalledAfter{60};
constexpr int kBarWidth = 40;

std::string bar(float percent) {
    // Truncates toward zero: 37.5 % fills 15 of the 40 cells and pads the other 25 with spaces.
    const int filled = static_cast<int>(percent / 100 * kBarWidth);
    char text[96];
    std::snprintf(text, sizeof text, "[%s%s] %5.1f %%", std::string(filled, '#').c_str(),
                  std::string(kBarWidth - filled, ' ').c_str(), percent);
    return text;
}

}  // namespace

int runDownload(Args& args) {
    const RecordRange r = parseRecordRange(args);
    const std::string out = args.require("--out");
    args.finish();

    CoreSession core;
    const boost::shared_ptr<VideoDevSDK> sdk = deviceSdk(r.type);
    OvSmsDownloadByTimeOpt opt = {r.type.c_str(), r.addr.c_str(), r.user.c_str(), r.pass.c_str(),
                                  r.chan.c_str(), r.from,         r.to,           out.c_str()};
    DownLoad download;
    // A non-zero start result is thrown with the device's code instead of being returned as an
    // exit status.
    const int32_t started = requireSlot(sdk->DownloadByTime, r.type, "downloads")(&opt, download);
    if (started != 0) {
        throw OV::ovnexception_imp(started, "the download was refused");
    }

    StatusLine statusLine;
    InterruptScope interrupt;
    float position = 0;
    // lastMove marks the last change of position, starting when the download began; the stall
    // check measures from it.
    Clock::time_point lastMove = Clock::now();
    const char* failure = nullptr;
    for (;;) {
        // now starts at the last position, so a call that succeeds without changing it counts as
        // no progress.
        float now = position;
        if (requireSlot(download.GetPos, r.type, "a download's position")(now) != 0) {
            failure = "the transfer broke off";
            break;
        }
        if (now != position) {
            position = now;
            lastMove = Clock::now();
        }
        statusLine.show(bar(position));
        // 100 % is checked before Ctrl-C and the stall limit, so a finished download succeeds even
        // if either comes in the same pass.
        if (position >= 100) {
            break;
        }
        if (InterruptScope::interrupted()) {
            failure = "interrupted";
            break;
        }
        // Only a position that stays exactly equal for kStalledAfter ends the run here; any change
        // restarts the timer.
        if (Clock::now() - lastMove >= kStalledAfter) {
            failure = "no progress for a minute";
            break;
        }
        std::this_thread::sleep_for(kPollEvery);
    }
    statusLine.finish();
    // the download stops before the summary, so the file is complete when read
    download = DownLoad();
    // Each of the three failures exits 1 and reports how far the transfer got, such as
    // "interrupted at 42.0 % of ...".
    if (failure != nullptr) {
        std::fprintf(stderr, "ovctl download: %s at %.1f %% of %s .. %s\n", failure, position, timeText(r.from).c_str(),
                     timeText(r.to).c_str());
        return 1;
    }
    std::printf("downloaded %s .. %s of channel %s to \"%s\"\n", timeText(r.from).c_str(), timeText(r.to).c_str(),
                r.chan.c_str(), out.c_str());
    return 0;
}

}  // namespace ovctl
