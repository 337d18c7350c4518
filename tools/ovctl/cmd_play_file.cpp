// ovctl play-file: plays a local recording through a device type's file
// playback (slot 13) with a status line, seeks, sets a speed and captures.

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include <ov/devcore.h>

#include "commands.h"
#include "core_session.h"
#include "run_scope.h"
#include "status_line.h"

namespace ovctl {

const char* const kPlayFileUsage =
    "usage: ovctl play-file --type T FILE [--window | --wid ID] [--speed S] [--seek P]\n"
    "                       [--snapshot FILE.jpg] [--seconds N]\n"
    "\n"
    "Plays the local recording FILE with the file playback of device type T (for\n"
    "\"hik\" a recording made by the recorder or by `ovctl live --type hik --record`)\n"
    "until its end, N seconds, closing the window, or Ctrl-C.\n"
    "\n"
    "  --window         shows the pictures in a new X11 window\n"
    "  --wid ID         shows them in the existing X11 window ID (default: no window)\n"
    "  --speed S        plays S times as fast; the player steps in powers of two\n"
    "                   from 1/16 to 16, so S is rounded to the nearest step\n"
    "  --seek P         starts at P percent of the file (at the key picture before)\n"
    "  --snapshot FILE  captures the picture shown at the end as JPEG\n"
    "\n"
    "On a terminal a status line (position, played time, speed) updates in place;\n"
    "a summary with the file's time follows at the end.\n";

namespace {

using Clock = std::chrono::steady_clock;

// The position of the last picture stays put at the end of the file; at the
// slowest speed pictures 40 ms apart come 640 ms apart, well within this.
constexpr std::chrono::seconds kEndAfterStill{2};

struct PlayFileOptions {
    std::string type, file;
    bool window = false;
    std::optional<long long> wid, seconds;
    int speedSteps = 0;  // powers of two; negative: slower
    std::optional<float> seek;
    std::optional<std::string> snapshot;
};

float decimal(const std::string& name, const std::string& text) {
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(v)) {
        throw UsageError(name + " wants a decimal number, not \"" + text + "\"");
    }
    return v;
}

PlayFileOptions parse(Args& args) {
    PlayFileOptions o;
    o.type = args.require("--type");
    o.window = args.flag("--window");
    o.wid = args.windowId("--wid");
    o.seconds = args.number("--seconds", 1, kMaxSeconds);
    o.snapshot = args.value("--snapshot");
    const std::optional<std::string> speed = args.value("--speed");
    const std::optional<std::string> seek = args.value("--seek");
    const std::optional<std::string> file = args.positional();
    args.finish();
    if (!file) {
        throw UsageError("FILE is required");
    }
    o.file = *file;
    if (o.window && o.wid) {
        throw UsageError("--window and --wid exclude each other");
    }
    if (speed) {
        const float s = decimal("--speed", *speed);
        if (s < 1.0f / 16 || s > 16) {
            throw UsageError("--speed wants a factor from 0.0625 to 16");
        }
        o.speedSteps = static_cast<int>(std::lround(std::log2(s)));
    }
    if (seek) {
        o.seek = decimal("--seek", *seek);
        if (*o.seek < 0 || *o.seek > 100) {
            throw UsageError("--seek wants a percentage from 0 to 100");
        }
    }
    return o;
}

std::string speedText(int steps) {
    return steps >= 0 ? std::to_string(1 << steps) + "x" : "1/" + std::to_string(1 << -steps) + "x";
}

void check(int32_t result, const char* what) {
    if (result != 0) {
        throw OV::ovnexception_imp(result, std::string(what) + " of the file playback failed");
    }
}

}  // namespace

int runPlayFile(Args& args) {
    const PlayFileOptions o = parse(args);

    OwnWindow window;
    OV::WindowHandle wnd = 0;
    if (o.wid) {
        wnd = static_cast<OV::WindowHandle>(*o.wid);
    } else if (o.window) {
        window.id = ovwin::createWindow(kWindowWidth, kWindowHeight, ("ovctl play-file: " + o.file).c_str());
        if (window.id == 0) {
            std::fprintf(stderr, "ovctl play-file: no X display (DISPLAY unset or unreachable): no window\n");
        }
        wnd = window.id;
    }

    CoreSession core;
    const boost::shared_ptr<VideoDevSDK> sdk = GetVideoDevSDK(o.type.c_str());
    if (!sdk) {
        throw OV::ovnexception_imp(-3001, "no device type \"" + o.type + "\"");
    }
    if (sdk->PlayFile.empty()) {
        throw OV::ovnexception_imp(-3002, "device type \"" + o.type + "\" plays no local files");
    }
    OvSmsPlayFileOpt opt = {o.file.c_str(), wnd};
    PlayFile playback;
    const int32_t opened = sdk->PlayFile(&opt, playback);
    if (opened != 0) {
        throw OV::ovnexception_imp(opened, "cannot play \"" + o.file + "\"");
    }
    int32_t fileSeconds = 0;
    check(playback.GetFileTime(fileSeconds), "GetFileTime");
    if (o.seek) {
        check(playback.SetPos(*o.seek), "SetPos");
    }
    for (int i = 0; i < std::abs(o.speedSteps) && i < kMaxSpeedSteps; ++i) {
        check(o.speedSteps > 0 ? playback.Fast() : playback.Slow(), o.speedSteps > 0 ? "Fast" : "Slow");
    }

    StatusLine statusLine;
    InterruptScope interrupt;
    const Clock::time_point start = Clock::now();
    Clock::time_point lastStatus = start;
    Clock::time_point lastMove = start;
    float position = -1;
    bool ended = false;
    for (;;) {
        std::this_thread::sleep_for(kPollEvery);
        const Clock::time_point now = Clock::now();
        float now_position = 0;
        if (playback.GetPos(now_position) == 0 && now_position != position) {
            position = now_position;
            lastMove = now;
        }
        if (InterruptScope::interrupted() || (o.seconds && now - start >= std::chrono::seconds(*o.seconds))) {
            break;
        }
        if (window.id != 0 && ovwin::closeRequested(window.id)) {
            break;
        }
        if (now - lastMove >= kEndAfterStill) {
            ended = true;
            break;
        }
        if (statusLine.active() && now - lastStatus >= kStatusEvery) {
            char text[160];
            std::snprintf(text, sizeof text, "position %5.1f %%  played %6.1f s of %d s  speed %s",
                          std::max(position, 0.0f), std::max(position, 0.0f) / 100 * fileSeconds, fileSeconds,
                          speedText(o.speedSteps).c_str());
            statusLine.show(text);
            lastStatus = now;
        }
    }
    statusLine.finish();
    const float played = std::max(position, 0.0f);
    std::printf("%s file \"%s\": %d s long; played to %.1f %% (%.1f s) at speed %s%s\n", o.type.c_str(), o.file.c_str(),
                fileSeconds, played, played / 100 * fileSeconds, speedText(o.speedSteps).c_str(),
                ended ? ", the end" : "");
    int rc = 0;
    if (o.snapshot) {
        OvSmsCaptureOpt capture = {0, o.snapshot->c_str()};
        if (playback.Capture(&capture) != 0) {
            std::fprintf(stderr, "ovctl play-file: no picture captured to \"%s\"\n", o.snapshot->c_str());
            rc = 1;
        } else {
            std::printf("  snapshot: %s\n", o.snapshot->c_str());
        }
    }
    return rc;
}

}  // namespace ovctl
