// ovctl playback: plays a time range of a channel into a window (slot 11)
// under control, or writes its stream to a file (slot 7).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <ov/devcore.h>

#include "commands.h"
#include "core_session.h"
#include "key_input.h"
#include "record_range.h"
#include "run_scope.h"
#include "status_line.h"

namespace ovctl {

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
    "                   device sends it (a record channel)\n"
    "  --speed S        plays S times as fast, in powers of two from 1/16 to 16\n"
    "  --seek P         starts at P percent of the range\n"
    "\n"
    "On a terminal the keys steer the playback: space pauses and resumes, + and -\n"
    "double and halve the speed, a digit d seeks to d tenths of the range, q quits.\n"
    "A status line shows the time on screen and the position in the range.\n";

namespace {

using Clock = std::chrono::steady_clock;

// A playback whose time on screen stands still this long (not paused) is over.
constexpr std::chrono::seconds kEndAfterStill{3};

// Commands of the PlayBack record's Control.
enum : int32_t { kPause = 0, kResume = 1, kFaster = 2, kSlower = 3, kPosition = 5, kSeek = 6 };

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
    const std::optional<std::string> speed = args.value("--speed");
    const std::optional<long long> seek = args.number("--seek", 0, 100);
    args.finish();
    if (int(o.window) + int(o.wid.has_value()) + int(o.raw.has_value()) > 1) {
        throw UsageError("--window, --wid and --raw exclude each other");
    }
    if (speed) {
        char* end = nullptr;
        const float s = std::strtof(speed->c_str(), &end);
        if (speed->empty() || *end != '\0' || !std::isfinite(s) || s < 1.0f / 16 || s > 16) {
            throw UsageError("--speed wants a factor from 0.0625 to 16");
        }
        o.speedSteps = static_cast<int>(std::lround(std::log2(s)));
    }
    if (seek) {
        o.seek = static_cast<int>(*seek);
    }
    return o;
}

std::string speedText(int steps) {
    return steps >= 0 ? std::to_string(1 << steps) + "x" : "1/" + std::to_string(1 << -steps) + "x";
}

boost::shared_ptr<VideoDevSDK> deviceType(const std::string& type) {
    const boost::shared_ptr<VideoDevSDK> sdk = GetVideoDevSDK(type.c_str());
    if (!sdk) {
        throw OV::ovnexception_imp(-3001, "no device type \"" + type + "\"");
    }
    return sdk;
}

// --raw: the record channel's blocks into a file as they come.
int playToFile(const PlaybackOptions& o) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(o.raw->c_str(), "wb"), &std::fclose);
    if (!out) {
        throw OV::ovnexception_imp(-1, "cannot create \"" + *o.raw + "\"");
    }
    OV::RcdChanOpt opt;
    opt.type = o.range.type.c_str();
    opt.addr = o.range.addr.c_str();
    opt.user = o.range.user.c_str();
    opt.passw = o.range.pass.c_str();
    opt.chan = o.range.chan.c_str();
    opt.start = o.range.from;
    opt.end = o.range.to;
    boost::shared_ptr<OV::RcdChan> chan = OV::GetRcdChan(&opt);
    if (!chan) {
        throw OV::ovnexception_imp(-1, "the device refused the playback");
    }
    std::atomic<long long> bytes{0};
    std::atomic<bool> writeFailed{false};
    std::FILE* file = out.get();
    chan->SetCallback([&bytes, &writeFailed, file](OV::StreamFrame* f) {
        if (std::fwrite(f->data, 1, static_cast<size_t>(f->size), file) != static_cast<size_t>(f->size)) {
            writeFailed = true;
        }
        bytes += f->size;
    });
    if (chan->Start() != 0) {
        throw OV::ovnexception_imp(-1, "the playback did not start");
    }
    StatusLine statusLine;
    InterruptScope interrupt;
    KeyInput keys;
    bool paused = false;
    const Clock::time_point start = Clock::now();
    Clock::time_point lastMove = start;
    long long seen = 0;
    for (bool quit = false; !quit;) {
        std::this_thread::sleep_for(kPollEvery);
        const Clock::time_point now = Clock::now();
        for (int key = keys.next(); key != -1; key = keys.next()) {
            if (key == 'q') {
                quit = true;
            }
            if (key == ' ') {
                paused = !paused;
                paused ? chan->Pause() : chan->Resume();
            }
        }
        if (bytes != seen || paused) {
            seen = bytes;
            lastMove = now;
        }
        quit = quit || InterruptScope::interrupted() ||
               (o.seconds && now - start >= std::chrono::seconds(*o.seconds)) || now - lastMove >= kEndAfterStill;
        statusLine.show(std::to_string(seen) + " bytes" + (paused ? "  (paused)" : ""));
    }
    statusLine.finish();
    // the vendor's last callback has returned once the channel is gone
    chan.reset();
    const bool closed = std::fclose(out.release()) == 0;
    if (writeFailed || !closed) {
        std::fprintf(stderr, "ovctl playback: writing \"%s\" failed\n", o.raw->c_str());
        return 1;
    }
    std::printf("wrote %lld bytes of %s .. %s to \"%s\"\n", bytes.load(), timeText(o.range.from).c_str(),
                timeText(o.range.to).c_str(), o.raw->c_str());
    return 0;
}

int control(PlayBack& playback, int32_t command, int32_t value = 0) {
    OvSmsPlayBackControlOpt opt = {0, command, value};
    const int32_t result = playback.Control(&opt);
    return result == 0 ? opt.value : -1;
}

}  // namespace

int runPlayback(Args& args) {
    const PlaybackOptions o = parse(args);
    CoreSession core;
    if (o.raw) {
        return playToFile(o);
    }

    OwnWindow window;
    OV::WindowHandle wnd = 0;
    if (o.wid) {
        wnd = static_cast<OV::WindowHandle>(*o.wid);
    } else if (o.window) {
        window.id = ovwin::createWindow(kWindowWidth, kWindowHeight, "ovctl playback");
        if (window.id == 0) {
            std::fprintf(stderr, "ovctl playback: no X display (DISPLAY unset or unreachable): no window\n");
        }
        wnd = window.id;
    }
    const boost::shared_ptr<VideoDevSDK> sdk = deviceType(o.range.type);
    if (sdk->PlayBackByTime.empty()) {
        throw OV::ovnexception_imp(-3002, "device type \"" + o.range.type + "\" plays no recordings back");
    }
    const RecordRange& r = o.range;
    OvSmsPlayBackByTimeOpt opt = {r.type.c_str(), r.addr.c_str(), r.user.c_str(), r.pass.c_str(),
                                  r.chan.c_str(), r.from,         r.to,           wnd};
    PlayBack playback;
    const int32_t opened = sdk->PlayBackByTime(&opt, playback);
    if (opened != 0) {
        throw OV::ovnexception_imp(opened, "the device refused the playback");
    }
    if (o.seek) {
        control(playback, kSeek, *o.seek);
    }
    int speedSteps = 0;
    // Some playbacks (those relayed by a management server) take a speed only
    // once their first frame has come: the steps asked for are tried again
    // on every turn until taken.
    int stepsAsked = std::clamp(o.speedSteps, -kMaxSpeedSteps, kMaxSpeedSteps);
    const auto stepTowardAsked = [&] {
        while (stepsAsked != 0 && control(playback, stepsAsked > 0 ? kFaster : kSlower) != -1) {
            const int step = stepsAsked > 0 ? 1 : -1;
            speedSteps += step;
            stepsAsked -= step;
        }
    };
    stepTowardAsked();

    StatusLine statusLine;
    InterruptScope interrupt;
    KeyInput keys;
    bool paused = false;
    const Clock::time_point start = Clock::now();
    Clock::time_point lastStatus = start;
    Clock::time_point lastMove = start;
    std::string shown;
    int position = 0;
    bool ended = false;
    for (;;) {
        std::this_thread::sleep_for(kPollEvery);
        stepTowardAsked();
        const Clock::time_point now = Clock::now();
        bool quit = false;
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
                control(playback, kSeek, (key - '0') * 10);
                lastMove = now;
            }
        }
        OvSmsOsdTime osd = {0, {}};
        if (playback.GetOsdTime(&osd) == 0 && timeText(osd.time) != shown) {
            shown = timeText(osd.time);
            lastMove = now;
        }
        const int p = control(playback, kPosition);
        position = p >= 0 ? p : position;
        if (paused) {
            lastMove = now;
        }
        if (quit || InterruptScope::interrupted() || (o.seconds && now - start >= std::chrono::seconds(*o.seconds))) {
            break;
        }
        if (window.id != 0 && ovwin::closeRequested(window.id)) {
            break;
        }
        if (now - lastMove >= kEndAfterStill) {
            ended = true;
            break;
        }
        if (now - lastStatus >= kStatusEvery) {
            char text[160];
            std::snprintf(text, sizeof text, "on screen %s  position %3d %%  speed %s%s", shown.c_str(), position,
                          speedText(speedSteps).c_str(), paused ? "  (paused)" : "");
            statusLine.show(text);
            lastStatus = now;
        }
    }
    statusLine.finish();
    std::printf("played %s .. %s of channel %s: on screen %s, position %d %%, speed %s%s\n", timeText(r.from).c_str(),
                timeText(r.to).c_str(), r.chan.c_str(), shown.c_str(), position, speedText(speedSteps).c_str(),
                ended ? ", the end" : "");
    return 0;
}

}  // namespace ovctl
