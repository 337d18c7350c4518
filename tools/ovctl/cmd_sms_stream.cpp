// ovctl sms-live and sms-playback: a channel watched through a management
// server, in a window, into a raw file, or both, with a status line.

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "commands.h"
#include "run_scope.h"
#include "sms_common.h"
#include "status_line.h"

namespace ovctl {

// The show options shared by both usage texts; each line is a separate literal, and the literals
// are joined at compile time.
#define OVCTL_SMS_SHOW_OPTIONS                                                                \
    "  --window             shows the stream in a new X11 window (closing it ends the run)\n" \
    "  --wid ID             shows the stream in the existing X11 window ID\n"                 \
    "  --seconds N          ends the run after N seconds (default: until Ctrl-C)\n"

const char* const kSmsLiveUsage =
    "usage: ovctl sms-live --addr HOST[:PORT] [login options] (--id ID | device options)\n"
    "                      [--mode N] [--window | --wid ID] [--raw FILE] [--snapshot FILE.jpg]\n"
    "                      [--record FILE] [--seconds N]\n"
    "\n"
    "Watches a live channel through the server. The status line shows frames per\n"
    "second, kbit/s and the re-connections (frames coming again after more than\n"
    "a second without one); the summary gives the totals.\n"
    "\n" OVCTL_SMS_LOGIN_OPTIONS "\n" OVCTL_SMS_CHANNEL_OPTIONS
    "  --mode N             stream mode, passed to the server (default 0)\n"
    "  --raw FILE           writes the payload of every frame to FILE, back to back\n"
    "  --snapshot FILE.jpg  captures the window's picture at the end (needs a window)\n"
    "  --record FILE        the decoder records the shown stream to FILE (needs a window)\n" OVCTL_SMS_SHOW_OPTIONS;

const char* const kSmsPlaybackUsage =
    "usage: ovctl sms-playback --addr HOST[:PORT] [login options] (--id ID | device options)\n"
    "                          --from \"YYYY-MM-DD hh:mm:ss\" --to \"YYYY-MM-DD hh:mm:ss\"\n"
    "                          [--speed S] (--window | --wid ID) [--seconds N]\n"
    "\n"
    "Plays a recorded time range through the server into a window; the status\n"
    "line shows the time in the picture.\n"
    "\n" OVCTL_SMS_LOGIN_OPTIONS "\n" OVCTL_SMS_CHANNEL_OPTIONS
    "  --speed S            playing speed once the first picture is there (default 1)\n" OVCTL_SMS_SHOW_OPTIONS;

namespace {

using Clock = std::chrono::steady_clock;

// Where the stream is shown: a window made for the run, or one given.
struct Shown {
    // Holds the window made for the run. Its id stays 0 when the window came from --wid or when
    // there is none, and only a window made here is watched for a close request.
    OwnWindow own;
    // The handle passed to the library; 0 means no window, which the commands test to refuse or to
    // skip showing.
    OvWindowHandle wnd = 0;
};

// --wid is taken first, which is sound only because giving both is refused. With neither flag,
// shown stays empty and the caller decides whether that is allowed. A created window with id 0
// means no display could be reached.
void openWindow(Args& args, const std::string& title, Shown* shown) {
    const bool window = args.flag("--window");
    const auto wid = args.windowId("--wid");
    if (window && wid) {
        throw UsageError("--window and --wid exclude each other");
    }
    if (wid) {
        shown->wnd = static_cast<OvWindowHandle>(*wid);
    } else if (window) {
        shown->own.id = ovwin::createWindow(kWindowWidth, kWindowHeight, title.c_str());
        if (shown->own.id == 0) {
            throw std::runtime_error("no X display (DISPLAY unset or unreachable)");
        }
        shown->wnd = shown->own.id;
    }
}

// Accepts 1 to kMaxSeconds. Without the option, the run lasts kMaxSeconds, which the usage
// describes as until Ctrl-C.
long long secondsOf(Args& args) {
    return args.number("--seconds", 1, kMaxSeconds).value_or(kMaxSeconds);
}

// Runs until the time is up, Ctrl-C, or the window is closed; tick every
// status period with the seconds since the start.
template <class Tick>
void runFor(long long seconds, const Shown& shown, Tick tick) {
    // The scope covers the whole loop, so interrupted() reports Ctrl-C for as long as the run
    // lasts.
    InterruptScope interrupts;
    const auto start = Clock::now();
    auto nextStatus = start + kStatusEvery;
    // Each turn tests the exit conditions, sleeps one poll period, then ticks when a status time
    // is due. A tick can therefore come up to about one poll period late.
    while (!InterruptScope::interrupted() && Clock::now() - start < std::chrono::seconds(seconds)) {
        if (shown.own.id != 0 && ovwin::closeRequested(shown.own.id)) {
            break;
        }
        std::this_thread::sleep_for(kPollEvery);
        if (Clock::now() >= nextStatus) {
            // Advancing from the previous due time, not from now, keeps ticks on a fixed grid. For
            // example, with a 1 s period they fall due at 1, 2 and 3 s even when a turn overruns
            // slightly.
            nextStatus += kStatusEvery;
            tick(std::chrono::duration<double>(Clock::now() - start).count());
        }
    }
}

// Frames 25 a second at the least: a silence this long is the connection
// being made again, as the C interface tells nothing of re-connections.
constexpr std::chrono::milliseconds kReconnectSilence{1000};

// What the raw callback sees; written on the library's thread.
struct RawSink {
    std::FILE* file = nullptr;
    std::atomic<long long> frames{0};
    std::atomic<long long> reconnections{0};
    std::atomic<bool> writeFailed{false};
    Clock::time_point lastFrameAt;  // the callback's own, one frame at a time
    // Runs on the library's thread for each frame. The first frame never counts as a
    // re-connection, because frames is still 0. After that, a gap above kReconnectSilence since
    // the previous frame adds one; for example, frames at 3.0 s and then 4.2 s give one
    // re-connection.
    static void onFrame(RealData* d) {
        auto* self = static_cast<RawSink*>(d->user);
        if (self->file && std::fwrite(d->data, 1, static_cast<size_t>(d->len), self->file) != size_t(d->len)) {
            self->writeFailed = true;
        }
        const auto now = Clock::now();
        if (self->frames.load() > 0 && now - self->lastFrameAt > kReconnectSilence) {
            ++self->reconnections;
        }
        self->lastFrameAt = now;
        ++self->frames;
    }
};

// Closes the raw file when runSmsLive leaves, whether normally or by a throw. A null file is
// allowed, and copying is deleted so that the file is closed only once.
class FileCloser {
public:
    explicit FileCloser(std::FILE* f) : f_(f) {}
    ~FileCloser() {
        if (f_) {
            std::fclose(f_);
        }
    }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

private:
    std::FILE* f_;
};

}  // namespace

int runSmsLive(Args& args) {
    SmsLogin login(args);
    const Channel c = channelOf(args);
    const int32_t mode = numberOf(args, "--mode", false);
    const auto rawPath = args.value("--raw");
    const auto snapshot = args.value("--snapshot");
    const auto record = args.value("--record");
    const long long seconds = secondsOf(args);
    Shown shown;
    openWindow(args, "ovctl sms-live: " + (c.byId() ? c.id : c.chan), &shown);
    args.finish();
    // Checked only after openWindow, because only then is it known whether there is a handle.
    if ((snapshot || record) && shown.wnd == 0) {
        throw UsageError("--snapshot and --record need --window or --wid");
    }
    RawSink sink;
    if (rawPath) {
        sink.file = std::fopen(rawPath->c_str(), "wb");
        if (!sink.file) {
            throw std::runtime_error("cannot write \"" + *rawPath + "\"");
        }
    }
    // Made right after opening, so the file is closed even when the login or a stream opening
    // throws further down.
    FileCloser closer(sink.file);
    SmsLibrary library;
    login.open();

    // The raw stream always runs: it counts the frames; a window adds a
    // displayed stream on a connection of its own.
    int32_t raw = 0;
    // Both forms pass &sink as the callback's user pointer, which onFrame casts back to reach the
    // counters.
    if (c.byId()) {
        KelSmsRealStreamByIdOpt opt{login.handle(), c.id.c_str(), mode, &RawSink::onFrame, &sink};
        check(KelSms_GetrealStreamByID(&opt, &raw), "live stream");
    } else {
        KelSmsRealStreamOpt opt{login.handle(), c.type.c_str(), c.addr.c_str(),    c.user.c_str(), c.passw.c_str(),
                                c.chan.c_str(), mode,           &RawSink::onFrame, &sink};
        check(KelSms_GetrealStream(&opt, &raw), "live stream");
    }
    int32_t displayed = 0;
    // The displayed stream is asked for after the raw one, with the same login and mode.
    if (shown.wnd != 0) {
        if (c.byId()) {
            KelSmsRealPlayByIdOpt opt{login.handle(), c.id.c_str(), mode, shown.wnd};
            check(KelSms_PlayrealstreamByID(&opt, &displayed), "displayed stream");
        } else {
            KelSmsRealPlayOpt opt{login.handle(),  c.type.c_str(), c.addr.c_str(), c.user.c_str(),
                                  c.passw.c_str(), c.chan.c_str(), mode,           shown.wnd};
            check(KelSms_Playrealstream(&opt, &displayed), "displayed stream");
        }
    }
    bool recording = false;
    StatusLine status;
    long long lastFrames = 0;
    double lastAt = 0;
    runFor(seconds, shown, [&](double at) {
        // Tried once per status tick until accepted. displayed is 0 without a window, but --record
        // was already refused in that case.
        if (record && !recording && displayed != 0) {
            KelSmsFileOpt opt{displayed, record->c_str()};
            recording = KelSms_SaveRealData(&opt) == 0;
        }
        const long long frames = sink.frames.load();
        OvSmsRealStreamState state{};
        KelSms_GetrealStreamSpeed(raw, &state);
        char line[160];
        // The rate is the frames since the last tick divided by the time between ticks; the first
        // tick measures from 0 s. For example, 50 new frames over 2.0 s shows 25.0 fps. state.rate
        // times 8, divided by 1000, turns 250000 per second into 2000 kbit/s.
        std::snprintf(line, sizeof line, "%.1f s  %.1f fps  %.0f kbit/s  %lld frames  %lld re-connection(s)", at,
                      (frames - lastFrames) / (at - lastAt), state.rate * 8 / 1000.0, frames,
                      sink.reconnections.load());
        status.show(line);
        lastFrames = frames;
        lastAt = at;
    });
    status.finish();
    int result = 0;
    // The picture is taken while the displayed stream still runs. Then the recording stops, then
    // the totals are read, and only after that are the streams stopped.
    if (snapshot) {
        KelSmsFileOpt opt{displayed, snapshot->c_str()};
        if (KelSms_CapturePicture(&opt) != 0) {
            std::fprintf(stderr, "ovctl sms-live: no picture to capture into \"%s\"\n", snapshot->c_str());
            result = 1;
        }
    }
    if (recording) {
        KelSms_StopSaveRealData(displayed);
    }
    OvSmsRealStreamState state{};
    KelSms_GetrealStreamSpeed(raw, &state);
    if (displayed != 0) {
        KelSms_Stoprealstream(displayed);
    }
    KelSms_Stoprealstream(raw);
    std::printf("%lld frames, %lld bytes received, %lld re-connection(s)\n", sink.frames.load(),
                static_cast<long long>(state.total), sink.reconnections.load());
    // writeFailed can only be set when sink.file was opened, which happens only with --raw, so
    // rawPath holds a value here.
    if (sink.writeFailed) {
        std::fprintf(stderr, "ovctl sms-live: writing \"%s\" failed\n", rawPath->c_str());
        result = 1;
    }
    return result;
}

int runSmsPlayback(Args& args) {
    SmsLogin login(args);
    const Channel c = channelOf(args);
    const Time from = timeOf(args, "--from");
    const Time to = timeOf(args, "--to");
    // Kept as text and parsed below; the default "1" parses to exactly 1.0, so no speed call is
    // made.
    const std::string speedText = args.value("--speed").value_or("1");
    const long long seconds = secondsOf(args);
    Shown shown;
    openWindow(args, "ovctl sms-playback: " + (c.byId() ? c.id : c.chan), &shown);
    args.finish();
    if (shown.wnd == 0) {
        throw UsageError("sms-playback needs --window or --wid");
    }
    char* end = nullptr;
    const float speed = std::strtof(speedText.c_str(), &end);
    // The whole text must be a number, and !(speed > 0) refuses NaN as well as zero and negative
    // values. For example, "2x" stops at 'x' and is refused.
    if (end == speedText.c_str() || *end != '\0' || !(speed > 0)) {
        throw UsageError("--speed wants a number above 0, not \"" + speedText + "\"");
    }
    SmsLibrary library;
    login.open();
    // from.f and to.f each hold six values. They are passed in the positions the playback structs
    // give to year, month, day, hour, minute and second.
    const int32_t* s = from.f;
    const int32_t* e = to.f;
    int32_t playback = 0;
    if (c.byId()) {
        KEL_PLAY_BACK_BY_ID opt{login.handle(), c.id.c_str(), shown.wnd, s[0], s[1], s[2], s[3], s[4],
                                s[5],           e[0],         e[1],      e[2], e[3], e[4], e[5]};
        check(KelSms_PlayBack_By_ID(&opt, &playback), "playback");
    } else {
        KEL_PLAY_BACK_BY_ALL opt{login.handle(),
                                 c.type.c_str(),
                                 c.addr.c_str(),
                                 c.user.c_str(),
                                 c.passw.c_str(),
                                 c.chan.c_str(),
                                 shown.wnd,
                                 s[0],
                                 s[1],
                                 s[2],
                                 s[3],
                                 s[4],
                                 s[5],
                                 e[0],
                                 e[1],
                                 e[2],
                                 e[3],
                                 e[4],
                                 e[5]};
        check(KelSms_PlayBack(&opt, &playback), "playback");
    }
    // The same rule as for the speed: a speed of 1 needs no call, and any other speed is retried
    // on each tick until the library accepts it.
    bool speedSet = speed == 1.0f;
    StatusLine status;
    // Kept across ticks. The query's result is not tested, so a failed read leaves the previous
    // time, and the time is all zeros before the first success.
    KelSmsPlayBackTime shownTime{playback, 0, 0, 0, 0, 0, 0};
    runFor(seconds, shown, [&](double at) {
        if (!speedSet) {
            KelSmsPlayBackSpeed opt{playback, speed};
            speedSet = KelSms_PlayBackSetSpeed(&opt) == 0;
        }
        KelSms_PlayBackGetOsdTime(&shownTime);
        char line[160];
        std::snprintf(line, sizeof line, "%.1f s  showing %04d-%02d-%02d %02d:%02d:%02d  speed %g%s", at,
                      shownTime.year, shownTime.month, shownTime.day, shownTime.hour, shownTime.minute,
                      shownTime.second, speed, speedSet ? "" : " (waiting for the first picture)");
        status.show(line);
    });
    status.finish();
    // Read once more, before the playback stops, for the summary line.
    KelSms_PlayBackGetOsdTime(&shownTime);
    KelSms_StopPlayBack(playback);
    std::printf("played up to %04d-%02d-%02d %02d:%02d:%02d\n", shownTime.year, shownTime.month, shownTime.day,
                shownTime.hour, shownTime.minute, shownTime.second);
    return 0;
}

}  // namespace ovctl
