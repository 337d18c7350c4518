// ovctl play-file: plays a local recording through a device type's file
// playback (slot 13) with a status line, seeks, sets a speed and captures.

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include <ov/devcore.h>

#include "commands.h"
#include "core_session.h"
#include "device_slot.h"
#include "run_outputs.h"
#include "run_scope.h"
#include "run_window.h"
#include "speed_option.h"
#include "status_line.h"

namespace ovctl {

// Plays a local recording through a device type's file playback and reports how far it got. The
// options are parsed and checked, and the snapshot path is tested before anything is opened. The
// player is then opened on the file and an optional window, and a seek and any speed steps are
// applied. The run then polls the player's position until it reaches 100 %, the time limit passes,
// a signal arrives or the window goes away, repainting a status line at intervals. At the end any
// snapshot is captured, the player is dropped, and a summary prints. When the player refuses the
// file, whyNotPlayed looks at the file itself to give a reason.
const char* const kPlayFileUsage =
    "usage: ovctl play-file --type T FILE [--window | --wid ID] [--speed S] [--seek P]\n"
    "                       [--snapshot FILE.jpg] [--seconds N]\n"
    "\n"
    "Plays the local recording FILE with the file playback of device type T (a\n"
    "recording of its devices, or one `ovctl live --record` made through that\n"
    "type's decoder) until the player says it has ended, N seconds, closing the\n"
    "window, or Ctrl-C.\n"
    "\n"
    "  --window         shows the pictures in a new X11 window\n"
    "  --wid ID         shows them in the existing X11 window ID (default: no window)\n"
    "  --speed S        plays S times as fast; the player steps in powers of two\n"
    "                   from 1/16 to 16, so S is rounded to the nearest step\n"
    "  --seek P         starts at P percent of the file (at the key picture before)\n"
    "  --snapshot FILE  captures the picture shown at the end as JPEG\n"
    "\n"
    "On a terminal a status line (position in the file, the file's time played\n"
    "since the start, speed) updates in place; a summary with the file's time\n"
    "follows at the end.\n";

namespace {

using Clock = std::chrono::steady_clock;

// Options after parsing: window and wid never both hold, seek lies within 0..100, and speedSteps
// is a signed count of doublings, 0 when no --speed was given.
struct PlayFileOptions {
    std::string type, file;
    bool window = false;
    std::optional<long long> wid, seconds;
    int speedSteps = 0;  // powers of two; negative: slower
    std::optional<float> seek;
    std::optional<std::string> snapshot;
};

// Every option is read before args.finish(), and the checks that need more than one of them, or
// the parsed text of --seek, come after it.
PlayFileOptions parse(Args& args) {
    PlayFileOptions o;
    o.type = args.require("--type");
    o.window = args.flag("--window");
    o.wid = args.windowId("--wid");
    o.seconds = args.number("--seconds", 1, kMaxSeconds);
    o.snapshot = args.value("--snapshot");
    const std::optional<float> speed = speedFactor(args);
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
    o.speedSteps = speed ? speedSteps(*speed) : 0;
    if (seek) {
        char* end = nullptr;
        const float p = std::strtof(seek->c_str(), &end);
        // The empty test runs first because strtof on "" leaves end at the terminating '\0'. Text
        // such as "50x" stops end at 'x'. The negated range test also rejects "nan", since NaN
        // fails both comparisons.
        if (seek->empty() || *end != '\0' || !(p >= 0 && p <= 100)) {
            throw UsageError("--seek wants a percentage from 0 to 100, not \"" + *seek + "\"");
        }
        o.seek = p;
    }
    return o;
}

// Why a file playback would not open the file, as far as the file itself
// tells: the device layer answers every such case alike.
std::string whyNotPlayed(const std::string& type, const std::string& path) {
    struct stat st;
    // A failed stat gives errno's text, for instance for a missing path or a missing permission on
    // a folder.
    if (::stat(path.c_str(), &st) != 0) {
        return std::strerror(errno);
    }
    // The folder test comes before the read, because reading a folder fails at once and would
    // otherwise be reported as an empty file.
    if (S_ISDIR(st.st_mode)) {
        return "it is a folder";
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return std::strerror(errno);
    }
    // Reading one byte is enough to tell an empty file from one with content. fgetc also returns
    // EOF on a read error.
    const bool empty = std::fgetc(f) == EOF;
    std::fclose(f);
    if (empty) {
        return "it is empty";
    }
    // The file exists, is readable and has content, so the refusal is put down to its format.
    return "the \"" + type + "\" file playback does not read it (not one of its recordings?)";
}

void check(int32_t result, const char* what) {
    // Any nonzero code becomes an exception that keeps the code and names the call that returned
    // it.
    if (result != 0) {
        throw OV::ovnexception_imp(result, std::string(what) + " of the file playback failed");
    }
}

// The file's time at a position in percent.
double secondsAt(float percent, int32_t fileSeconds) {
    // The result is linear in the percentage: 25 % of a 120 s file gives 30 s.
    return percent / 100 * fileSeconds;
}

}  // namespace

int runPlayFile(Args& args) {
    const PlayFileOptions o = parse(args);
    if (o.snapshot) {
        // The snapshot path is checked before the player opens, so a bad path fails the run before
        // any playing.
        checkWritable(*o.snapshot, "--snapshot", false);
    }
    RunWindow window("play-file", o.window, o.wid, "ovctl play-file: " + o.file, RunWindow::WithoutDisplay::RunWithout);

    CoreSession core;
    const boost::shared_ptr<VideoDevSDK> sdk = deviceSdk(o.type);
    // before the player starts, so that its lines pass through the relay too
    // and a signal ends the run with its summary
    StatusLine statusLine;
    InterruptScope interrupt;
    OvSmsPlayFileOpt opt = {o.file.c_str(), window.handle()};
    PlayFile playback;
    // The slot's callable is called with the file and window options and fills playback. A nonzero
    // result is turned into an exception that carries whyNotPlayed's reason.
    const int32_t opened = requireSlot(sdk->PlayFile, o.type, "local file playback")(&opt, playback);
    if (opened != 0) {
        throw OV::ovnexception_imp(opened, "cannot play \"" + o.file + "\": " + whyNotPlayed(o.type, o.file));
    }
    // Wraps requireSlot for the player's members so each message names the member that is needed.
    // The returned reference is called in place.
    const auto member = [&o](const auto& m, const char* what) -> const auto& {
        return requireSlot(m, o.type, std::string("the file playback's ") + what);
    };
    int32_t fileSeconds = 0;
    // The file's length is read once, before the loop, because both the status line and the
    // summary convert percentages with it.
    check(member(playback.GetFileTime, "file time")(fileSeconds), "GetFileTime");
    if (o.seek) {
        check(member(playback.SetPos, "seek")(*o.seek), "SetPos");
    }
    // Each call takes one step, Fast when speedSteps is positive and Slow otherwise. The count is
    // also capped at kMaxSpeedSteps, so for example -3 makes three Slow calls.
    for (int i = 0; i < std::abs(o.speedSteps) && i < kMaxSpeedSteps; ++i) {
        check(o.speedSteps > 0 ? member(playback.Fast, "speed steps")() : member(playback.Slow, "speed steps")(),
              o.speedSteps > 0 ? "Fast" : "Slow");
    }
    const auto& getPos = member(playback.GetPos, "position");
    float from = 0;
    // The start is read after the seek so that played time counts from where the seek landed (the
    // key picture before P), not from P.
    check(getPos(from), "GetPos");

    const Clock::time_point start = Clock::now();
    Clock::time_point lastStatus = start;
    float position = from;
    for (;;) {
        std::this_thread::sleep_for(kPollEvery);
        const Clock::time_point now = Clock::now();
        float at = 0;
        // A failed GetPos keeps the last known position instead of resetting it to 0.
        if (getPos(at) == 0) {
            position = at;
        }
        // the player's position is 100 % once it has shown the file to its end
        if (position >= 100 || InterruptScope::interrupted() ||
            (o.seconds && now - start >= std::chrono::seconds(*o.seconds)) || window.gone()) {
            break;
        }
        // The loop wakes every kPollEvery, but the line is repainted at most once per
        // kStatusEvery.
        if (now - lastStatus >= kStatusEvery) {
            char text[160];
            std::snprintf(text, sizeof text, "at %5.1f %% (%.1f s of %d s)  played %.1f s  speed %s", position,
                          secondsAt(position, fileSeconds), fileSeconds,
                          secondsAt(std::max(0.0f, position - from), fileSeconds), speedText(o.speedSteps).c_str());
            statusLine.show(text);
            lastStatus = now;
        }
    }
    // Taken from the last polled position, so an interrupt at 99.9 % does not count as the end.
    const bool ended = position >= 100;
    int32_t captured = 0;
    // The capture is made while the player still exists, so it shows the last picture on screen.
    // Its result is only passed on to reportSnapshotFile.
    if (o.snapshot) {
        OvSmsCaptureOpt capture = {0, o.snapshot->c_str()};
        captured = member(playback.Capture, "capture")(&capture);
    }
    // the player's own lines (a damaged file's warnings) come before the summary
    playback = PlayFile();
    statusLine.finish();
    std::printf("%s file \"%s\": %d s long; played from %.1f %% to %.1f %% (%.1f s) at speed %s%s\n", o.type.c_str(),
                o.file.c_str(), fileSeconds, from, position, secondsAt(std::max(0.0f, position - from), fileSeconds),
                speedText(o.speedSteps).c_str(), ended ? ", the end" : "");
    // Without a snapshot the run exits with 0 whatever stopped it. With one, reportSnapshotFile
    // decides the status from the capture's result.
    return o.snapshot ? reportSnapshotFile("play-file", *o.snapshot, captured) : 0;
}

}  // namespace ovctl
