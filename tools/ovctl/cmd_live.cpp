// ovctl live: opens one live channel and shows, records, captures and counts
// what it delivers.

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <ov/devcore.h>

#include "commands.h"
#include "core_session.h"
#include "device_channel.h"
#include "device_slot.h"
#include "known_types.h"
#include "live_session.h"
#include "live_window_play.h"
#include "run_outputs.h"
#include "run_scope.h"
#include "run_window.h"
#include "status_line.h"

namespace ovctl {

const char* const kLiveUsage =
    "usage: ovctl live --type T [--addr A] [--user U] [--pass P] --chan C [--sub] [--h264]\n"
    "                  [--seconds N | --frames N] [--raw FILE] [--window | --wid ID]\n"
    "                  [--record FILE.ps] [--snapshot FILE.jpg]\n"
    "\n"
    "Opens the live channel C of a device of type T and runs until N seconds have\n"
    "passed, N frames have arrived, or Ctrl-C (without either option, until Ctrl-C).\n"
    "For type \"file\", C is the path of a media file that plays as a camera, in a loop.\n"
    "\n"
    "  --sub            the sub stream (GetLiveSubChan; with --h264 GetLiveH264SubChan)\n"
    "  --h264           H.264 frames instead of the device's own stream (GetLiveH264Chan)\n"
    "  --raw FILE       writes every received block to FILE as it arrives\n"
    "  --window         shows the stream in a new X11 window (closing it ends the run)\n"
    "  --wid ID         shows the stream in the existing X11 window ID (its going away\n"
    "                   ends the run)\n"
    "  --record FILE    records through the stream's decoder (a program stream for H.264)\n"
    "  --snapshot FILE  captures the decoder's current picture as JPEG at the end\n"
    "\n"
    "Showing, recording and capturing go through the live decoder of the blocks'\n"
    "stream type: type 0 for H.264 frames, the frame's own type for vendor streams.\n"
    "A type whose live channels deliver nothing to decode here plays through its\n"
    "own live play into the window instead; recording and capturing then go\n"
    "through that play, and --frames, --raw and the stall check below do not apply.\n"
    "On a terminal a status line (frames, fps, kbit/s, key frames; blocks for a\n"
    "vendor's own stream) updates in place; a summary follows at the end. A run\n"
    "that receives nothing for 15 s fails.\n";

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds kStallLimit{15};

// Everything parse() reads: the device and channel plus the run's limits and outputs; seconds and
// frames, and window and wid, exclude each other.
struct LiveOptions : DeviceChannel {
    bool sub = false;
    bool h264 = false;
    std::optional<long long> seconds;
    std::optional<long long> frames;
    std::optional<std::string> raw, record, snapshot;
    bool window = false;
    std::optional<long long> wid;
};

LiveOptions parse(Args& args) {
    LiveOptions o;
    static_cast<DeviceChannel&>(o) = parseDeviceChannel(args);
    o.sub = args.flag("--sub");
    o.h264 = args.flag("--h264");
    // kMaxSeconds caps --seconds; both limits start at 1, so a zero-length run is refused.
    o.seconds = args.number("--seconds", 1, kMaxSeconds);
    o.frames = args.number("--frames", 1, std::numeric_limits<long long>::max());
    o.raw = args.value("--raw");
    o.window = args.flag("--window");
    o.wid = args.windowId("--wid");
    o.record = args.value("--record");
    o.snapshot = args.value("--snapshot");
    // finish runs before the exclusion checks, so an unknown option is reported first.
    args.finish();
    if (o.seconds && o.frames) {
        throw UsageError("--seconds and --frames exclude each other");
    }
    if (o.window && o.wid) {
        throw UsageError("--window and --wid exclude each other");
    }
    return o;
}

using LiveSlot = boost::function<boost::shared_ptr<OV::LiveChan>(OV::ChanOpt*)>;

// The operation that --sub and --h264 pick, in the type's record and in the
// facade.
struct Slot {
    // Shown in messages and in the summary.
    const char* name;
    // The slot in the type's record, tested for being empty before any channel opens.
    LiveSlot VideoDevSDK::*member;
    // The facade function that actually opens the channel.
    boost::shared_ptr<OV::LiveChan> (*open)(OV::ChanOpt*);
};

// --sub and --h264 combine into four slots: neither gives GetLiveChan, --sub alone GetLiveSubChan,
// --h264 alone GetLiveH264Chan and both GetLiveH264SubChan.
Slot pickSlot(bool sub, bool h264) {
    if (h264) {
        return sub ? Slot{"GetLiveH264SubChan", &VideoDevSDK::GetLiveH264SubChan, OV::GetLiveH264SubChan}
                   : Slot{"GetLiveH264Chan", &VideoDevSDK::GetLiveH264Chan, OV::GetLiveH264Chan};
    }
    return sub ? Slot{"GetLiveSubChan", &VideoDevSDK::GetLiveSubChan, OV::GetLiveSubChan}
               : Slot{"GetLiveChan", &VideoDevSDK::GetLiveChan, OV::GetLiveChan};
}

WindowPlayRequest windowPlayRequest(const LiveOptions& o, const Slot& slot, RunWindow& window) {
    // A handle of 0 means no window is open, and such a type has no other way to show its stream.
    if (window.handle() == 0) {
        throwNotOffered(o.type, std::string("live channels through ") + slot.name +
                                    "; it plays only into a window: use --window or --wid (with an X display)" +
                                    (o.h264 ? "" : ", or --h264 for its H.264 frames"));
    }
    // --seconds passes on to the window play; only --frames and --raw need handed-out frames.
    if (o.frames || o.raw) {
        throw UsageError("type \"" + o.type + "\" plays into the window without handing out frames: " +
                         "--frames and --raw do not apply (use --seconds)");
    }
    WindowPlayRequest r;
    // Copies only the DeviceChannel part of the options.
    r.device = o;
    r.sub = o.sub;
    r.window = &window;
    r.seconds = o.seconds;
    r.record = o.record;
    r.snapshot = o.snapshot;
    return r;
}

double secondsBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// c.frames counts blocks for a vendor's own stream; rate and kbps arrive from the caller already
// computed over the last status interval.
void printStatus(StatusLine& line, const LiveCounters& c, double rate, double kbps, double elapsed) {
    char text[160];
    if (c.inBlocks()) {
        std::snprintf(text, sizeof text, "%8lld blocks  %6.1f blocks/s  %9.1f kbit/s  %6.1f s", c.frames, rate, kbps,
                      elapsed);
    } else {
        std::snprintf(text, sizeof text, "%8lld frames  %6.1f fps  %9.1f kbit/s  %5lld key  %6.1f s", c.frames, rate,
                      kbps, c.keys, elapsed);
    }
    line.show(text);
}

void printSummary(const LiveOptions& o, const Slot& slot, const LiveCounters& c, double elapsed) {
    if (c.inBlocks()) {
        // Summary rates cover the whole run: 500 frames in 20 s print 25.0 fps.
        std::printf("%s channel \"%s\" through %s: %lld blocks in %.2f s, %.1f blocks/s, %.1f kbit/s\n", o.type.c_str(),
                    o.chan.c_str(), slot.name, c.frames, elapsed, c.frames / elapsed, c.bytes * 8 / elapsed / 1000);
    } else {
        std::printf("%s channel \"%s\" through %s: %lld frames (%lld key) in %.2f s, %.1f fps, %.1f kbit/s\n",
                    o.type.c_str(), o.chan.c_str(), slot.name, c.frames, c.keys, elapsed, c.frames / elapsed,
                    c.bytes * 8 / elapsed / 1000);
    }
    // The extra line appears only when headers came or blocks of another stream type were skipped.
    if (c.headers > 0 || c.skipped > 0) {
        std::printf("  %lld stream headers; %lld blocks of another stream type not decoded\n", c.headers, c.skipped);
    }
}

// The recording, stopped: whether it holds what the decoder was given.
int finishRecording(const std::string& path, LiveSession& session, const LiveCounters& c) {
    // With no decoder or no recording started, no block reached the decoder, so there is nothing
    // to check.
    if (!session.decoder() || !session.recording()) {
        std::fprintf(stderr, "ovctl live: nothing recorded into \"%s\": no block arrived\n", path.c_str());
        return 1;
    }
    // Saving stops before the file is checked; recordingShortfall then compares the file with the
    // recorded bytes and frames counted in c.
    session.decoder()->StopSave();
    const std::string shortfall = recordingShortfall(path, session.decoderType(), c.recorded, c.recordedFrames);
    if (!shortfall.empty()) {
        std::fprintf(stderr,
                     "ovctl live: recording \"%s\" is cut short: %s (a write failed: the disk may be full or the "
                     "file too large)\n",
                     path.c_str(), shortfall.c_str());
        return 1;
    }
    std::printf("  recording: %s (stream-type %d decoder)\n", path.c_str(), session.decoderType());
    return 0;
}

}  // namespace

int runLive(Args& args) {
    const LiveOptions o = parse(args);

    // Output paths are checked before any device work, so an unwritable file fails at once.
    if (o.record) {
        checkWritable(*o.record, "--record", true);
    }
    if (o.snapshot) {
        checkWritable(*o.snapshot, "--snapshot", false);
    }
    // unique_ptr calls fclose only once a file is held; while the pointer is null the deleter is
    // skipped.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> raw(nullptr, &std::fclose);
    if (o.raw) {
        raw.reset(std::fopen(o.raw->c_str(), "wb"));
        if (!raw) {
            throw std::runtime_error("--raw: cannot write \"" + *o.raw + "\": " + std::strerror(errno));
        }
    }
    RunWindow window("live", o.window, o.wid, "ovctl live: " + o.chan, RunWindow::WithoutDisplay::RunWithout);

    CoreSession core;
    const Slot slot = pickSlot(o.sub, o.h264);
    const boost::shared_ptr<VideoDevSDK> sdk = deviceSdk(o.type);
    // A type with RealPlay can fall back to its own window play in the two cases below.
    const bool playsIntoWindow = !sdk->RealPlay.empty();
    // The member pointer tests the picked slot in this type's record before the facade is asked
    // for a channel.
    if (((*sdk).*slot.member).empty()) {
        if (playsIntoWindow) {
            return runWindowPlay(windowPlayRequest(o, slot, window));
        }
        throwNotOffered(o.type, std::string("live channels through ") + slot.name);
    }
    LiveSinks sinks;
    sinks.raw = raw.get();
    sinks.rawPath = o.raw.value_or("");
    sinks.record = o.record;
    sinks.snapshot = o.snapshot.has_value();
    sinks.window = window.handle();
    sinks.frames = o.frames;
    LiveSession session(sinks);
    OV::ChanOpt opt = {o.type.c_str(), o.addr.c_str(), o.user.c_str(), o.pass.c_str(), o.chan.c_str()};
    boost::shared_ptr<OV::LiveChan> channel = slot.open(&opt);
    if (!channel) {
        // A null channel falls back to window play only where liveStreamsOnlyInWindow says so;
        // other types fail with whatever cause whyNoLiveChannel finds.
        if (playsIntoWindow && liveStreamsOnlyInWindow(o.type)) {
            return runWindowPlay(windowPlayRequest(o, slot, window));
        }
        const std::string cause = whyNoLiveChannel(o.type, o.chan);
        throw OV::ovnexception_imp(OV::OVN_VENDOR_FAILURE, std::string(slot.name) + " gave no channel for \"" + o.chan +
                                                               "\"" + (cause.empty() ? "" : ": " + cause));
    }
    // The callback is set before Start, so the first block already reaches the session; the second
    // callback is left empty.
    OV::FrameCallback onFrame = [&session](OV::StreamFrame* frame) { session.onFrame(frame); };
    channel->SetCallback(onFrame, OV::FrameCallback());

    const bool tty = isatty(STDOUT_FILENO) != 0;
    StatusLine statusLine;
    InterruptScope interrupts;
    const Clock::time_point start = Clock::now();
    // start is taken before Start, so the --seconds and stall limits include the time Start takes.
    const int32_t started = channel->Start();
    if (started != 0) {
        throw OV::ovnexception_imp(started, "Start of the channel failed");
    }

    bool stalled = false;
    Clock::time_point lastStatus = start;
    LiveCounters lastCounters;
    for (;;) {
        // waitDone is the loop's only wait; a true result or Ctrl-C ends the run without a stall.
        if (session.waitDone(kPollEvery) || InterruptScope::interrupted()) {
            break;
        }
        const Clock::time_point now = Clock::now();
        // A closed window ends the run the same way as reaching --seconds.
        if ((o.seconds && now - start >= std::chrono::seconds(*o.seconds)) || window.gone()) {
            break;
        }
        const std::string notes = session.takeNotes();
        if (!notes.empty()) {
            // On a terminal a newline first moves off the status line, so the note does not
            // overwrite it.
            std::fprintf(stderr, "%sovctl live: %s", tty ? "\n" : "", notes.c_str());
        }
        // Before the first block lastArrival is empty and the limit counts from start, so a
        // channel that sends nothing fails after 15 s.
        if (now - session.lastArrival().value_or(start) >= kStallLimit) {
            stalled = true;
            break;
        }
        // Rates cover only the interval since the last status: 50 frames and 250000 bytes in 2 s
        // show 25.0 fps and 1000.0 kbit/s.
        if (now - lastStatus >= kStatusEvery) {
            const LiveCounters c = session.counters();
            const double dt = secondsBetween(lastStatus, now);
            printStatus(statusLine, c, (c.frames - lastCounters.frames) / dt,
                        (c.bytes - lastCounters.bytes) * 8 / dt / 1000, secondsBetween(start, now));
            lastStatus = now;
            lastCounters = c;
        }
    }
    const Clock::time_point end = Clock::now();
    // The channel goes first, so no block arrives while the decoder finishes;
    // the session ignores whatever a channel still delivers after its release.
    channel.reset();
    session.close();
    // Errors caught inside the session are raised only after the channel and decoder are closed.
    session.rethrow();

    statusLine.finish();

    const LiveCounters c = session.counters();
    printSummary(o, slot, c, secondsBetween(start, end));
    int rc = 0;
    if (o.raw) {
        // Buffered raw writes may surface an error only at this flush, which then sets exit 1.
        if (std::fflush(raw.get()) != 0) {
            std::fprintf(stderr, "ovctl live: cannot write \"%s\": %s\n", o.raw->c_str(), std::strerror(errno));
            rc = 1;
        } else {
            std::printf("  raw blocks: %s (%lld bytes)\n", o.raw->c_str(), c.bytes);
        }
    }
    if (o.record) {
        // rc |= keeps any output's failure at 1 while the remaining outputs still run.
        rc |= finishRecording(*o.record, session, c);
    }
    if (o.snapshot) {
        const boost::shared_ptr<OV::LivePlayDec> decoder = session.decoder();
        // Without a decoder an empty JPEG pointer goes to writeSnapshot.
        rc |= writeSnapshot("live", *o.snapshot, decoder ? decoder->Capture() : boost::shared_ptr<OV::JpegData>());
    }
    // A stall is raised last, after the summary and every output are finished.
    if (stalled) {
        throw OV::ovnexception_imp(OV::OVN_VENDOR_FAILURE,
                                   "no data from the channel for " + std::to_string(kStallLimit.count()) + " s");
    }
    return rc;
}

}  // namespace ovctl
