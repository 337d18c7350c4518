// ovctl sms-live: a live channel watched through a management server, in a
// window or handed to ovctl, on one stream connection, with a status line.

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "commands.h"
#include "run_outputs.h"
#include "run_scope.h"
#include "run_window.h"
#include "sms_common.h"
#include "status_line.h"

namespace ovctl {

const char* const kSmsLiveUsage =
    "usage: ovctl sms-live --addr HOST[:PORT] [login options] (--id ID | device options)\n"
    "                      [--mode N] [--window | --wid ID] [--raw FILE] [--snapshot FILE.jpg]\n"
    "                      [--record FILE] [--seconds N]\n"
    "\n"
    "Watches a live channel through the server, on one stream connection: shown\n"
    "in a window, or handed to ovctl (counted, and written with --raw); both only\n"
    "when both are asked for. The status line shows kbit/s and the re-connections\n"
    "(media coming again after more than a second without any), and for a stream\n"
    "handed to ovctl its frames (blocks, for a device's own stream) per second;\n"
    "the summary gives the totals.\n"
    "\n" OVCTL_SMS_LOGIN_OPTIONS "\n" OVCTL_SMS_CHANNEL_OPTIONS
    "  --mode N             stream mode, passed to the server (default 0)\n"
    "  --raw FILE           writes the payload of every frame to FILE, back to back\n"
    "  --snapshot FILE.jpg  captures the window's picture at the end (needs a window)\n"
    "  --record FILE        the decoder records the shown stream to FILE (needs a window)\n" OVCTL_SMS_SHOW_OPTIONS;

namespace {

using Clock = std::chrono::steady_clock;

// Frames come 25 a second at the least: media again after a silence this
// long is the connection made again, as the C interface tells nothing of
// re-connections.
constexpr std::chrono::milliseconds kReconnectSilence{1000};

// Counts re-connections from a stream's byte total, read on every turn.
class ReconnectWatch {
public:
    // Called once per poll turn with the stream's current byte total. A turn with an unchanged
    // total returns early and leaves lastGrowth_ as it was, so the silence keeps running. Any
    // change of the total counts as growth. The first growth, from zero, is never a re-connection.
    // Example: the total reaches 500 at 0 s, stays there, then reads 800 at 1.5 s; the 1.5 s gap
    // exceeds kReconnectSilence, so reconnections_ becomes 1.
    void total(int64_t bytes, Clock::time_point now) {
        if (bytes == bytes_) {
            return;
        }
        if (bytes_ > 0 && now - lastGrowth_ > kReconnectSilence) {
            ++reconnections_;
        }
        bytes_ = bytes;
        lastGrowth_ = now;
    }
    long long reconnections() const { return reconnections_; }
    int64_t bytes() const { return bytes_; }

private:
    // Last total seen; zero means no media has come yet, which keeps the first growth from
    // counting.
    int64_t bytes_ = 0;
    // Time of the last turn on which the total changed; it matters only once bytes_ is above zero.
    Clock::time_point lastGrowth_;
    long long reconnections_ = 0;
};

// What the raw callback sees; written on the library's thread.
struct RawSink {
    std::FILE* file = nullptr;
    std::atomic<long long> frames{0};
    // a device's own stream (stream type 1 or 2) comes in blocks cut anywhere
    std::atomic<bool> blocks{false};
    std::atomic<bool> writeFailed{false};
    // Runs on the library's thread for each frame or block; d->user is the RawSink given when the
    // stream was opened. The payload goes to the file only with --raw. A short write sets
    // writeFailed for the summary, and later frames are still written and counted.
    static void onFrame(RealData* d) {
        auto* self = static_cast<RawSink*>(d->user);
        if (self->file && std::fwrite(d->data, 1, static_cast<size_t>(d->len), self->file) != size_t(d->len)) {
            self->writeFailed = true;
        }
        // Any non-zero stream type switches the units for the rest of the run; nothing clears the
        // flag.
        if (d->streamType != 0) {
            self->blocks = true;
        }
        ++self->frames;
    }
    // Read from the main thread while the callback may still set blocks, which is why blocks is
    // atomic.
    const char* units() const { return blocks ? "blocks" : "frames"; }
    const char* rateUnit() const { return blocks ? "blocks/s" : "fps"; }
};

struct LiveOptions {
    Channel c;
    int32_t mode = 0;
    std::optional<std::string> raw, snapshot, record;
    long long seconds = 0;
};

// Opens the stream whose frames reach RawSink::onFrame. It uses the channel's id when there is one
// and the device fields otherwise. The returned handle is what the speed query and Stoprealstream
// take.
int32_t openRawStream(const SmsLogin& login, const LiveOptions& o, RawSink* sink) {
    int32_t stream = 0;
    const Channel& c = o.c;
    if (c.byId()) {
        KelSmsRealStreamByIdOpt opt{login.handle(), c.id.c_str(), o.mode, &RawSink::onFrame, sink};
        check(KelSms_GetrealStreamByID(&opt, &stream), "live stream");
    } else {
        KelSmsRealStreamOpt opt{login.handle(), c.type.c_str(),    c.addr.c_str(),
                                c.user.c_str(), c.passw.c_str(),   c.chan.c_str(),
                                o.mode,         &RawSink::onFrame, sink};
        check(KelSms_GetrealStream(&opt, &stream), "live stream");
    }
    return stream;
}

// Makes the same choice between id and device fields as openRawStream, but the server's stream is
// decoded into the window wnd instead of reaching a callback.
int32_t openShownStream(const SmsLogin& login, const LiveOptions& o, OvWindowHandle wnd) {
    int32_t stream = 0;
    const Channel& c = o.c;
    if (c.byId()) {
        KelSmsRealPlayByIdOpt opt{login.handle(), c.id.c_str(), o.mode, wnd};
        check(KelSms_PlayrealstreamByID(&opt, &stream), "shown stream");
    } else {
        KelSmsRealPlayOpt opt{login.handle(),  c.type.c_str(), c.addr.c_str(), c.user.c_str(),
                              c.passw.c_str(), c.chan.c_str(), o.mode,         wnd};
        check(KelSms_Playrealstream(&opt, &stream), "shown stream");
    }
    return stream;
}

}  // namespace

int runSmsLive(Args& args) {
    SmsLogin login(args);
    LiveOptions o;
    o.c = channelOf(args);
    o.mode = numberOf(args, "--mode", false);
    o.raw = args.value("--raw");
    o.snapshot = args.value("--snapshot");
    o.record = args.value("--record");
    o.seconds = runSeconds(args);
    const bool windowAsked = args.flag("--window");
    const auto wid = args.windowId("--wid");
    args.finish();
    if (windowAsked && wid) {
        throw UsageError("--window and --wid exclude each other");
    }
    if ((o.snapshot || o.record) && !windowAsked && !wid) {
        throw UsageError("--snapshot and --record need --window or --wid");
    }
    // The output paths are checked before the library starts or any connection is made, so a bad
    // path ends the run early.
    if (o.record) {
        checkWritable(*o.record, "--record", true);
    }
    if (o.snapshot) {
        checkWritable(*o.snapshot, "--snapshot", false);
    }
    RawSink sink;
    // The fclose deleter closes the raw file on every early exit, including a throw while a stream
    // is being opened below. The normal path releases the file and closes it by hand so that the
    // result can be checked.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> rawFile(nullptr, &std::fclose);
    if (o.raw) {
        rawFile.reset(std::fopen(o.raw->c_str(), "wb"));
        if (!rawFile) {
            throw std::runtime_error("--raw: cannot write \"" + *o.raw + "\": " + std::strerror(errno));
        }
        sink.file = rawFile.get();
    }
    RunWindow window("sms-live", windowAsked, wid, "ovctl sms-live: " + (o.c.byId() ? o.c.id : o.c.chan),
                     RunWindow::WithoutDisplay::Fail);
    SmsLibrary library;
    InterruptScope interrupts;
    login.open();
    // A window shows the stream on its own connection; a raw stream is opened
    // only when its frames are wanted, so that no frame crosses twice.
    const int32_t shown = window.handle() != 0 ? openShownStream(login, o, window.handle()) : 0;
    const int32_t raw = o.raw || shown == 0 ? openRawStream(login, o, &sink) : 0;
    // the streams log in on their own connections with the login's
    // credentials: the login's connection has nothing left to carry
    login.close();

    // Byte totals and rates come from the shown stream when there is one, and otherwise from the
    // raw stream.
    const int32_t watched = shown != 0 ? shown : raw;
    StatusLine status;
    ReconnectWatch reconnects;
    bool recording = false;
    const Clock::time_point start = Clock::now();
    Clock::time_point lastStatus = start;
    long long lastFrames = 0;
    for (;;) {
        std::this_thread::sleep_for(kPollEvery);
        const Clock::time_point now = Clock::now();
        OvSmsRealStreamState state{};
        // A failed query leaves the watch untouched for this turn; state stays zeroed, so the
        // status line then shows 0 kbit/s.
        if (KelSms_GetrealStreamSpeed(watched, &state) == 0) {
            reconnects.total(state.total, now);
        }
        // Tried on every turn until the library accepts it, then never again.
        if (o.record && !recording) {
            // the shown stream's decoder comes with its first frame
            KelSmsFileOpt opt{shown, o.record->c_str()};
            recording = KelSms_SaveRealData(&opt) == 0;
        }
        // Tested after this turn's query and record attempt and before the status line. A run of N
        // seconds ends on the first turn at or past N seconds.
        if (InterruptScope::interrupted() || now - start >= std::chrono::seconds(o.seconds) || window.gone()) {
            break;
        }
        if (now - lastStatus >= kStatusEvery) {
            const double at = std::chrono::duration<double>(now - start).count();
            const double dt = std::chrono::duration<double>(now - lastStatus).count();
            char line[200];
            // rate is multiplied by 8 and divided by 1000; for example, 250000 per second becomes
            // 2000 kbit/s. The frame part is written at offset used, right after this first part.
            int used = std::snprintf(line, sizeof line, "%.1f s  %.0f kbit/s  %lld re-connection(s)", at,
                                     state.rate * 8 / 1000.0, reconnects.reconnections());
            // Frames are counted only when the raw stream exists. The rate is the growth since the
            // previous status line divided by dt; for example, 50 more frames in 2.0 s shows 25.0.
            if (raw != 0) {
                const long long frames = sink.frames.load();
                std::snprintf(line + used, sizeof line - size_t(used), "  %lld %s  %.1f %s", frames, sink.units(),
                              (frames - lastFrames) / dt, sink.rateUnit());
                lastFrames = frames;
            }
            status.show(line);
            lastStatus = now;
        }
    }
    int32_t captured = 0;
    // The picture is captured and the recording stopped while the shown stream still runs; both
    // streams are stopped only after that.
    if (o.snapshot) {
        KelSmsFileOpt opt{shown, o.snapshot->c_str()};
        captured = KelSms_CapturePicture(&opt);
    }
    if (recording) {
        KelSms_StopSaveRealData(shown);
    }
    // The totals for the summary are read once more, before the streams are stopped.
    OvSmsRealStreamState state{};
    KelSms_GetrealStreamSpeed(watched, &state);
    if (shown != 0) {
        KelSms_Stoprealstream(shown);
    }
    if (raw != 0) {
        KelSms_Stoprealstream(raw);
    }
    status.finish();
    if (raw != 0) {
        std::printf("%lld %s, ", sink.frames.load(), sink.units());
    }
    std::printf("%lld bytes received, %lld re-connection(s)\n", static_cast<long long>(state.total),
                reconnects.reconnections());
    int result = 0;
    // When writeFailed is already set, the || stops there and the unique_ptr closes the file at
    // scope exit. Otherwise, release hands the file over and fclose's result is checked, so a
    // failed final flush also counts as a write failure.
    if (o.raw && (sink.writeFailed || std::fclose(rawFile.release()) != 0)) {
        std::fprintf(stderr, "ovctl sms-live: writing \"%s\" failed\n", o.raw->c_str());
        result = 1;
    }
    // Each report can only raise the exit status; |= keeps a 1 from an earlier failure.
    if (o.record) {
        result |= reportRecordingFile("sms-live", *o.record, recording, "the shown stream never got a decoder");
    }
    if (o.snapshot) {
        result |= reportSnapshotFile("sms-live", *o.snapshot, captured);
    }
    return result;
}

}  // namespace ovctl
