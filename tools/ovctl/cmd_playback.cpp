// ovctl playback: plays a time range of a channel into a window (slot 11)
// under control, or writes its stream to a file (slot 7).

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include <ov/devcore.h>

#include "commands.h"
#include "core_session.h"
#include "device_slot.h"
#include "key_input.h"
#include "range_end.h"
#include "record_range.h"
#include "run_scope.h"
#include "run_window.h"
#include "speed_option.h"
#include "status_line.h"

namespace ovctl {

// Plays what a device channel recorded in a time range, in one of two ways. With --raw, playToFile
// opens a record channel from the start, moved later by any seek, and appends each frame to the
// file from a callback. It ends when no bytes arrive for kEndAfterStill or something stops it.
// Otherwise runPlayback opens a playback by time into an optional window and steers it through
// Control with seek, pause and speed commands. Each turn it polls the keys, the time on screen and
// the position, and a RangeEnd judges from these whether the range has ended or the picture stood
// still. Both paths keep a StatusLine and an InterruptScope alive while playing and print a
// summary, and exit with 1 when the range was not completed.
const char* const kPlaybackUsage =
    "usage: ovctl playback --type T [--addr A] [--user U] [--pass P] --chan C\n"
    "                      --from \"YYYY-MM-DD hh:mm:ss\" --to \"YYYY-MM-DD hh:mm:ss\"\n"
    "                      [--window | --wid ID | --raw FILE] [--speed S] [--seek P] [--seconds N]\n"
    "\n"
    "Plays what channel C of a device of type T recorded in the range, until its\n"
    "end, N seconds, closing the window, q or Ctrl-C.\n"
    "\n"
    "  --window         shows the pictures in a new X11 window\n"
    "  --wid ID         shows them in the existing X11 window ID (default: no window)\n"
    "  --raw FILE       writes the device's stream to FILE instead, as fast as the\n"
    "                   device sends it (a record channel; no --speed)\n"
    "  --speed S        plays S times as fast, in powers of two from 1/16 to 16\n"
    "  --seek P         starts at P percent of the range\n"
    "\n"
    "On a terminal the keys steer the playback: space pauses and resumes, + and -\n"
    "double and halve the speed, a digit d seeks to d tenths of the range, q quits.\n"
    "A status line shows the time on screen and the position in the range.\n"
    "With --raw the exit status is 0 only when the device ended the range itself\n"
    "(it sent nothing more for 3 s; a record channel tells no position): q,\n"
    "Ctrl-C, --seconds or a failed write leave the file incomplete.\n";

namespace {

using Clock = std::chrono::steady_clock;

// A record channel that sends nothing this long has sent its range.
constexpr std::chrono::seconds kEndAfterStill{3};

// Commands of the PlayBack record's Control.
enum : int32_t { kPause = 0, kResume = 1, kFaster = 2, kSlower = 3, kPosition = 5, kSeek = 6 };

// Options after parsing: at most one of window, wid and raw holds, speed steps are 0 with raw, and
// seek is a whole percentage in 0..100.
struct PlaybackOptions {
    RecordRange range;
    bool window = false;
    std::optional<long long> wid, seconds;
    std::optional<std::string> raw;
    int speedSteps = 0;
    std::optional<int> seek;
};

PlaybackOptions parse(Args& args) {
    PlaybackOptions o;
    o.range = parseRecordRange(args);
    o.window = args.flag("--window");
    o.wid = args.windowId("--wid");
    o.raw = args.value("--raw");
    o.seconds = args.number("--seconds", 1, kMaxSeconds);
    const std::optional<float> speed = speedFactor(args);
    const std::optional<long long> seek = args.number("--seek", 0, 100);
    args.finish();
    // Each given output counts as 1, so --window with --raw adds up to 2 and is refused.
    if (int(o.window) + int(o.wid.has_value()) + int(o.raw.has_value()) > 1) {
        throw UsageError("--window, --wid and --raw exclude each other");
    }
    if (o.raw && speed) {
        throw UsageError("--speed does not apply to --raw: the device sends the range as fast as it can");
    }
    o.speedSteps = speed ? speedSteps(*speed) : 0;
    if (seek) {
        o.seek = static_cast<int>(*seek);
    }
    return o;
}

// --raw: the record channel's blocks into a file as they come. A seek
// starts the range that much later.
int playToFile(const PlaybackOptions& o) {
    const RecordRange& r = o.range;
    OV::DevTime from = r.from;
    if (o.seek) {
        // The seek moves the start by a share of the range's length: for a 600 s range, --seek 25
        // starts 150 s after --from, and the end stays the same.
        from = timeAt(secondsOf(r.from) + (secondsOf(r.to) - secondsOf(r.from)) * *o.seek / 100);
    }
    const std::string range = timeText(from) + " .. " + timeText(r.to);
    // The unique_ptr closes the file if any step below throws. The normal path releases it and
    // closes it by hand to see the result.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(o.raw->c_str(), "wb"), &std::fclose);
    if (!out) {
        throw std::runtime_error("--raw: cannot write \"" + *o.raw + "\": " + std::strerror(errno));
    }
    // The slot's return value is not used here: the channel itself comes from OV::GetRcdChan with
    // options built from the same range.
    requireSlot(deviceSdk(r.type)->GetRcdChan, r.type, "record channels");
    OV::RcdChanOpt opt = rcdChanOpt(r);
    opt.start = from;
    boost::shared_ptr<OV::RcdChan> chan = OV::GetRcdChan(&opt);
    if (!chan) {
        throw OV::ovnexception_imp(OV::OVN_VENDOR_FAILURE, "the device gave no record channel for " + range);
    }
    std::atomic<long long> bytes{0};
    std::atomic<bool> writeFailed{false};
    std::FILE* file = out.get();
    // bytes and writeFailed are atomics because this callback updates them while the loop below
    // reads them. After one short write every later frame is dropped, so the file never has a gap
    // in the middle, and the loop ends the run when it sees the flag.
    chan->SetCallback([&bytes, &writeFailed, file](OV::StreamFrame* f) {
        if (writeFailed ||
            std::fwrite(f->data, 1, static_cast<size_t>(f->size), file) != static_cast<size_t>(f->size)) {
            writeFailed = true;
            return;
        }
        bytes += f->size;
    });
    // a signal from here on ends the run with its report
    InterruptScope interrupt;
    // The callback is set before Start, and a failed start throws while the file is still empty.
    const int32_t started = chan->Start();
    if (started != 0) {
        throw OV::ovnexception_imp(started, "the record channel did not start");
    }
    StatusLine statusLine;
    KeyInput keys;
    bool paused = false;
    const Clock::time_point start = Clock::now();
    Clock::time_point lastMove = start;
    long long seen = 0;
    const char* stopped = nullptr;  // why the range was not written to its end
    for (;;) {
        std::this_thread::sleep_for(kPollEvery);
        const Clock::time_point now = Clock::now();
        // All pending keys are handled each turn. q only records the reason, and the loop ends
        // below once the keys are handled.
        for (int key = keys.next(); key != -1; key = keys.next()) {
            if (key == 'q') {
                stopped = "stopped (q)";
            }
            if (key == ' ') {
                paused = !paused;
                // The paused flag flips whatever Pause or Resume return.
                paused ? chan->Pause() : chan->Resume();
            }
        }
        // While paused, lastMove keeps moving, so a pause never counts as the device having
        // finished. Without a pause, 3 s with the same byte count ends the run as complete.
        if (bytes != seen || paused) {
            seen = bytes;
            lastMove = now;
        }
        // These checks come after the keys, so an interrupt, the time limit or a failed write
        // replaces a q given in the same turn as the reason shown.
        if (InterruptScope::interrupted()) {
            stopped = "interrupted";
        } else if (o.seconds && now - start >= std::chrono::seconds(*o.seconds)) {
            stopped = "stopped after --seconds";
        } else if (writeFailed) {
            stopped = "a write failed";
        }
        if (stopped != nullptr || now - lastMove >= kEndAfterStill) {
            break;
        }
        statusLine.show(std::to_string(seen) + " bytes" + (paused ? "  (paused)" : ""));
    }
    // the vendor's last callback has returned once the channel is gone
    chan.reset();
    statusLine.finish();
    // release() hands the FILE back so it is closed only once. A failed close, which can lose
    // buffered data, turns an otherwise complete run into a failure.
    const bool closed = std::fclose(out.release()) == 0;
    if (stopped == nullptr && !closed) {
        stopped = "a write failed";
    }
    // Any stop reason makes the run fail: the file then holds only part of the range.
    if (stopped != nullptr) {
        std::fprintf(stderr, "ovctl playback: %s after %lld bytes of %s: \"%s\" is incomplete\n", stopped, bytes.load(),
                     range.c_str(), o.raw->c_str());
        return 1;
    }
    std::printf("wrote %lld bytes of %s to \"%s\" (the device sent nothing more for %lld s)\n", bytes.load(),
                range.c_str(), o.raw->c_str(), static_cast<long long>(kEndAfterStill.count()));
    return 0;
}

// Returns the value Control left in the options (the position for kPosition), or -1 when Control
// failed. Callers treat -1 as a refusal.
int control(PlayBack& playback, int32_t command, int32_t value = 0) {
    OvSmsPlayBackControlOpt opt = {0, command, value};
    const int32_t result = playback.Control(&opt);
    return result == 0 ? opt.value : -1;
}

}  // namespace

int runPlayback(Args& args) {
    const PlaybackOptions o = parse(args);
    CoreSession core;
    // --raw branches off before a window is created, so it never opens one.
    if (o.raw) {
        return playToFile(o);
    }

    RunWindow window("playback", o.window, o.wid, "ovctl playback", RunWindow::WithoutDisplay::RunWithout);
    const RecordRange& r = o.range;
    const boost::shared_ptr<VideoDevSDK> sdk = deviceSdk(r.type);
    // before the player starts, so that its lines pass through the relay too
    // and a signal ends the run with its summary
    StatusLine statusLine;
    InterruptScope interrupt;
    OvSmsPlayBackByTimeOpt opt = {r.type.c_str(), r.addr.c_str(), r.user.c_str(), r.pass.c_str(),
                                  r.chan.c_str(), r.from,         r.to,           window.handle()};
    PlayBack playback;
    const int32_t opened = requireSlot(sdk->PlayBackByTime, r.type, "record playback")(&opt, playback);
    if (opened != 0) {
        throw OV::ovnexception_imp(opened,
                                   "the device refused the playback of " + timeText(r.from) + " .. " + timeText(r.to));
    }
    // Both slots are required up front because the loop below calls Control and GetOsdTime on the
    // playback directly.
    requireSlot(playback.Control, r.type, "control of a playback");
    requireSlot(playback.GetOsdTime, r.type, "the time on screen of a playback");
    if (o.seek) {
        // The seek's result is not checked, so a refused seek plays from the range's start.
        control(playback, kSeek, *o.seek);
    }
    int speedSteps = 0;
    // Some playbacks (those relayed by a management server) take a speed only
    // once their first frame has come: the steps asked for are tried again
    // on every turn until taken.
    int stepsAsked = std::clamp(o.speedSteps, -kMaxSpeedSteps, kMaxSpeedSteps);
    // Takes one step per Control call and stops at the first refusal, keeping the rest for the
    // next turn. If 3 steps are asked and the third is refused, speedSteps becomes 2 and
    // stepsAsked stays 1.
    const auto stepTowardAsked = [&] {
        while (stepsAsked != 0 && control(playback, stepsAsked > 0 ? kFaster : kSlower) != -1) {
            const int step = stepsAsked > 0 ? 1 : -1;
            speedSteps += step;
            stepsAsked -= step;
        }
    };
    stepTowardAsked();

    KeyInput keys;
    bool paused = false;
    const Clock::time_point start = Clock::now();
    Clock::time_point lastStatus = start;
    RangeEnd end(r.from, r.to, start);
    int position = 0;
    RangeEnd::State state = RangeEnd::State::Playing;
    for (;;) {
        std::this_thread::sleep_for(kPollEvery);
        stepTowardAsked();
        const Clock::time_point now = Clock::now();
        bool quit = false;
        // + and - move within ±kMaxSpeedSteps and change speedSteps only when the player takes the
        // command, so the speed shown matches what the player accepted.
        for (int key = keys.next(); key != -1; key = keys.next()) {
            if (key == 'q') {
                quit = true;
            } else if (key == ' ') {
                if (control(playback, paused ? kResume : kPause) != -1) {
                    paused = !paused;
                }
            } else if (key == '+' && speedSteps < kMaxSpeedSteps && control(playback, kFaster) != -1) {
                ++speedSteps;
            } else if (key == '-' && speedSteps > -kMaxSpeedSteps && control(playback, kSlower) != -1) {
                --speedSteps;
            } else if (key >= '0' && key <= '9') {
                // Digit d seeks to d × 10 percent ('7' gives 70). The seek is passed to end.held,
                // the same call a pause makes each turn.
                control(playback, kSeek, (key - '0') * 10);
                end.held(now);
            }
        }
        OvSmsOsdTime osd = {0, {}};
        // The time on screen is handed to the RangeEnd only when it was read.
        if (playback.GetOsdTime(&osd) == 0) {
            end.shown(osd.time, now);
        }
        const int p = control(playback, kPosition);
        // A refused position query keeps the last known position.
        position = p >= 0 ? p : position;
        if (paused) {
            end.held(now);
        }
        // These exits leave state at Playing, so quitting, a signal, the time limit or a closed
        // window all end with status 0.
        if (quit || InterruptScope::interrupted() || (o.seconds && now - start >= std::chrono::seconds(*o.seconds)) ||
            window.gone()) {
            break;
        }
        // ldexp(1, n) is 2 to the n, the playing rate: 2 steps give 4.0 and -2 give 0.25.
        state = end.state(std::ldexp(1.0, speedSteps), now);
        if (state != RangeEnd::State::Playing) {
            break;
        }
        if (now - lastStatus >= kStatusEvery) {
            char text[160];
            std::snprintf(text, sizeof text, "on screen %s  position %3d %%  speed %s%s",
                          timeText(end.onScreen()).c_str(), position, speedText(speedSteps).c_str(),
                          paused ? "  (paused)" : "");
            statusLine.show(text);
            lastStatus = now;
        }
    }
    // the player's own lines come before the summary
    playback = PlayBack();
    statusLine.finish();
    // The position counts whole seconds on screen, so at the end it still
    // lacks the range's last second: the end is said instead.
    const std::string where = state == RangeEnd::State::Ended ? "the range's last second, the end"
                                                              : "position " + std::to_string(position) + " %";
    std::printf("played %s .. %s of channel %s: on screen %s, %s, speed %s\n", timeText(r.from).c_str(),
                timeText(r.to).c_str(), r.chan.c_str(), timeText(end.onScreen()).c_str(), where.c_str(),
                speedText(speedSteps).c_str());
    // Only a picture that stood still makes the run fail. An Ended state and a stop by the user
    // both return 0.
    if (state == RangeEnd::State::StoodStill) {
        std::fprintf(stderr, "ovctl playback: the time on screen stood still for %lld s before the range's end\n",
                     static_cast<long long>(RangeEnd::kGiveUpAfter.count()));
        return 1;
    }
    return 0;
}

}  // namespace ovctl
