// ovctl live: opens one live channel and shows, records, captures and counts
// what it delivers.

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <ov/avc/file_dec.h>
#include <ov/devcore.h>
#include <ov/window/top_window.h>

#include "commands.h"
#include "core_session.h"
#include "device_channel.h"
#include "device_slot.h"
#include "live_window_play.h"
#include "run_scope.h"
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
    "  --wid ID         shows the stream in the existing X11 window ID\n"
    "  --record FILE    records through the stream's decoder (a program stream for H.264)\n"
    "  --snapshot FILE  captures the decoder's current picture as JPEG at the end\n"
    "\n"
    "Showing, recording and capturing go through the live decoder of the blocks'\n"
    "stream type: type 0 for H.264 frames, the frame's own type for vendor streams.\n"
    "A type whose live channels deliver nothing to decode here (\"ovsms\", \"ova\")\n"
    "plays through its own live play into the window instead; recording and\n"
    "capturing then go through that play, and --frames, --raw and the stall\n"
    "check below do not apply.\n"
    "On a terminal a status line (frames, fps, kbit/s, key frames) updates in place;\n"
    "a summary follows at the end. A run that receives nothing for 15 s fails.\n";

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds kStallLimit{15};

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
    o.seconds = args.number("--seconds", 1, kMaxSeconds);
    o.frames = args.number("--frames", 1, std::numeric_limits<long long>::max());
    o.raw = args.value("--raw");
    o.window = args.flag("--window");
    o.wid = args.windowId("--wid");
    o.record = args.value("--record");
    o.snapshot = args.value("--snapshot");
    args.finish();
    if (o.seconds && o.frames) {
        throw UsageError("--seconds and --frames exclude each other");
    }
    if (o.window && o.wid) {
        throw UsageError("--window and --wid exclude each other");
    }
    return o;
}

// The facade operation that --sub and --h264 pick.
struct Slot {
    const char* name;
    boost::shared_ptr<OV::LiveChan> (*open)(OV::ChanOpt*);
};

Slot pickSlot(bool sub, bool h264) {
    if (h264) {
        return sub ? Slot{"GetLiveH264SubChan", OV::GetLiveH264SubChan} : Slot{"GetLiveH264Chan", OV::GetLiveH264Chan};
    }
    return sub ? Slot{"GetLiveSubChan", OV::GetLiveSubChan} : Slot{"GetLiveChan", OV::GetLiveChan};
}

// Width and height from a JPEG's frame header; false when there is none.
bool jpegSize(const uint8_t* p, int32_t size, int* width, int* height) {
    int32_t i = 2;
    while (i + 9 < size) {
        if (p[i] != 0xFF) {
            return false;
        }
        const uint8_t marker = p[i + 1];
        const int32_t length = (p[i + 2] << 8) | p[i + 3];
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            *height = (p[i + 5] << 8) | p[i + 6];
            *width = (p[i + 7] << 8) | p[i + 8];
            return true;
        }
        i += 2 + length;
    }
    return false;
}

struct Counters {
    long long frames = 0;   // kind 1 frames and kind 4 blocks
    long long headers = 0;  // kind 5 blocks
    long long keys = 0;     // kind 1 key frames
    long long bytes = 0;
    long long skipped = 0;         // blocks of another stream type than the decoder's
    long long blocks = 0;          // of `frames`, the kind 4 ones: a vendor's stream cut anywhere
    long long recorded = 0;        // bytes handed to the decoder's recording
    long long recordedFrames = 0;  // and the blocks they came in
};

// What the channel's thread shares with the command. The channel calls
// onFrame on its own thread; everything here is guarded by one mutex, which
// the command never holds while it releases the channel.
class LiveSession {
public:
    LiveSession(const LiveOptions& options, OV::WindowHandle window, std::FILE* raw)
        : options_(options),
          window_(window),
          raw_(raw),
          needDecoder_(window != 0 || options.record || options.snapshot) {}

    void onFrame(OV::StreamFrame* frame) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_ || done_ || failed_) {
            return;
        }
        lastArrival_ = Clock::now();
        if (frame->kind == OV::FRAME_VENDOR_HEADER) {
            ++counters_.headers;
        } else {
            ++counters_.frames;
            if (frame->kind == OV::FRAME_VENDOR_DATA) {
                ++counters_.blocks;
            }
            if (frame->kind == OV::FRAME_H264 && frame->key) {
                ++counters_.keys;
            }
        }
        counters_.bytes += frame->size;
        if (raw_ && frame->size > 0 &&
            std::fwrite(frame->data, 1, static_cast<size_t>(frame->size), raw_) != static_cast<size_t>(frame->size)) {
            fail(-1, "cannot write \"" + *options_.raw + "\": " + std::strerror(errno));
            cond_.notify_all();
            return;
        }
        if (needDecoder_) {
            feedDecoder(frame);
        }
        if (options_.frames && counters_.frames >= *options_.frames) {
            done_ = true;
        }
        if (done_ || failed_) {
            cond_.notify_all();
        }
    }

    // Waits up to `timeout` for the frame limit or a failure; true when either came.
    bool waitDone(std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cond_.wait_for(lock, timeout, [this] { return done_ || failed_; });
    }

    // No block is taken any more; a channel that still calls back is ignored.
    void close() {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
    }

    Counters counters() {
        std::lock_guard<std::mutex> lock(mutex_);
        return counters_;
    }
    std::optional<Clock::time_point> lastArrival() {
        std::lock_guard<std::mutex> lock(mutex_);
        return lastArrival_;
    }
    // The error that ended the run, thrown again on the command's thread.
    void rethrow() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failed_) {
            throw OV::ovnexception_imp(errorCode_, errorText_);
        }
    }
    // Notes for the user (a window the decoder did not accept); taken once.
    std::string takeNotes() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string notes;
        notes.swap(notes_);
        return notes;
    }
    // Valid once the channel is released and the session closed.
    boost::shared_ptr<OV::LivePlayDec> decoder() const { return decoder_; }
    int32_t decoderType() const { return decoderType_; }
    bool recording() const { return recording_; }

private:
    void fail(int32_t code, const std::string& text) {
        failed_ = true;
        errorCode_ = code;
        errorText_ = text;
    }

    void feedDecoder(OV::StreamFrame* frame) {
        // kind 1 frames are plain H.264 whatever their field says
        const int32_t type = frame->kind == OV::FRAME_H264 ? OV::STREAM_H264 : frame->streamType;
        if (!decoder_) {
            try {
                decoder_ = OV::GetLivePlayDec(type);
            } catch (const OV::ovnexception& e) {
                fail(e.code(), e.message());
                return;
            }
            decoderType_ = type;
            // Some decoders start playing only when given a window: without
            // one they are given none (0), so that there is a picture to
            // capture all the same.
            if (decoder_->SetWnd(window_) != 0 && window_ != 0) {
                notes_ += "the stream-type " + std::to_string(type) + " decoder did not accept the window\n";
            }
            if (options_.record) {
                if (decoder_->StartSave(options_.record->c_str()) != 0) {
                    fail(-1, "cannot record to \"" + *options_.record + "\"");
                    return;
                }
                recording_ = true;
            }
        }
        if (type != decoderType_) {
            ++counters_.skipped;
            return;
        }
        decoder_->InputData(type, frame->data, frame->size);
        if (recording_) {
            counters_.recorded += frame->size;
            ++counters_.recordedFrames;
        }
    }

    const LiveOptions& options_;
    const OV::WindowHandle window_;
    std::FILE* const raw_;
    const bool needDecoder_;

    std::mutex mutex_;
    std::condition_variable cond_;
    bool closed_ = false;
    bool done_ = false;
    bool failed_ = false;
    int32_t errorCode_ = 0;
    std::string errorText_;
    std::string notes_;
    Counters counters_;
    std::optional<Clock::time_point> lastArrival_;
    boost::shared_ptr<OV::LivePlayDec> decoder_;
    int32_t decoderType_ = -1;
    bool recording_ = false;
};

double secondsBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// A vendor's own stream arrives in blocks cut wherever the device cut it, not
// in pictures: it is counted, and named, as blocks.
bool inBlocks(const Counters& c) {
    return c.blocks > 0;
}

void printStatus(StatusLine& line, const Counters& c, double rate, double kbps, double elapsed) {
    char text[160];
    if (inBlocks(c)) {
        std::snprintf(text, sizeof text, "%8lld blocks  %6.1f blocks/s  %9.1f kbit/s  %6.1f s", c.frames, rate, kbps,
                      elapsed);
    } else {
        std::snprintf(text, sizeof text, "%8lld frames  %6.1f fps  %9.1f kbit/s  %5lld key  %6.1f s", c.frames, rate,
                      kbps, c.keys, elapsed);
    }
    line.show(text);
}

// An output is checked before the run, so that a path that cannot be written
// is not found only after it. Nothing is truncated; a file made for the check
// is removed again. A recording must be a regular file: its length afterwards
// is how a write that failed during the run shows.
void checkWritable(const std::string& path, const char* option, bool regularOnly) {
    struct stat st;
    const bool existed = ::stat(path.c_str(), &st) == 0;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        throw std::runtime_error(std::string(option) + ": cannot write \"" + path + "\": " + std::strerror(errno));
    }
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!existed) {
        ::unlink(path.c_str());
    }
    if (regularOnly && !regular) {
        throw std::runtime_error(std::string(option) + ": \"" + path +
                                 "\" is not a regular file; a recording goes to a file whose length can be checked");
    }
}

// Pack headers (00 00 01 BA) in a program stream: the H.264 decoder's
// recording packs each frame in one pack, and no H.264 byte stream holds the
// sequence (0xBA is no NAL unit header). -1 when the file cannot be read.
long long countPacks(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        return -1;
    }
    std::vector<unsigned char> buffer(1 << 20);
    long long packs = 0;
    uint32_t last = 0xFFFFFFFF;
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) {
        for (size_t i = 0; i < n; ++i) {
            last = (last << 8) | buffer[i];
            packs += last == 0x000001BA;
        }
    }
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    return failed ? -1 : packs;
}

// Whether the recording holds all that was given to the decoder; empty when
// it does, else what is missing. The decoder's calls report no write error (a
// failed write ends the recording there), so the file itself is asked.
std::string recordingShortfall(const std::string& path, int32_t decoderType, const Counters& c) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        return std::strerror(errno);
    }
    if (decoderType == OV::STREAM_H264) {
        const long long packs = countPacks(path);
        if (packs < 0) {
            return std::string("cannot read it back: ") + std::strerror(errno);
        }
        if (packs < c.recordedFrames) {
            return "it holds " + std::to_string(packs) + " of the " + std::to_string(c.recordedFrames) + " frames";
        }
        return "";
    }
    // a vendor's stream is recorded as it came, after a header of its own
    if (st.st_size < c.recorded) {
        return "it holds " + std::to_string(st.st_size) + " bytes of a stream of " + std::to_string(c.recorded);
    }
    return "";
}

// Why the "file" type gave no channel: the device layer only says that it
// did not, so the file is opened once more, with the codec library the
// plug-in uses, to learn the cause.
std::string fileCause(const std::string& path) {
    std::string why;
    if (AVC::CreateFileDec(path.c_str(), AVC::FileDecOptions(), &why)) {
        return "";  // it opens now
    }
    return why;
}

// The Hikvision library's last error on this thread, when the plug-in has
// loaded it: the device layer's message gives only the code's text.
std::optional<uint32_t> hikLastError() {
    void* sdk = ::dlopen("libhcnetsdk.so", RTLD_LAZY | RTLD_NOLOAD);
    if (!sdk) {
        return std::nullopt;
    }
    using GetLastError = uint32_t (*)();
    const auto get = reinterpret_cast<GetLastError>(::dlsym(sdk, "NET_DVR_GetLastError"));
    std::optional<uint32_t> code;
    if (get) {
        code = get();
    }
    ::dlclose(sdk);
    return code;
}

// The device layer's exception with what ovctl learnt besides: the vendor's
// own code. The code and the message stay the device layer's.
[[noreturn]] void rethrowWithVendorCode(const OV::ovnexception& e, const std::string& type) {
    std::string message = e.message();
    if (type == "hik") {
        const std::optional<uint32_t> vendor = hikLastError();
        if (vendor && *vendor != 0) {
            message += " (HCNetSDK error " + std::to_string(*vendor) + ")";
        }
    }
    throw OV::ovnexception_imp(e.code(), message);
}

// Whether the type has a live play of its own that draws into a window.
bool playsIntoWindow(const std::string& type) {
    const boost::shared_ptr<VideoDevSDK> sdk = ::GetVideoDevSDK(type.c_str());
    return sdk && sdk->RealPlay;
}

// The types ovctl decodes itself answer an empty channel only when something
// failed (login, channel number, media file), and that failure is what the
// user must see; the others answer it for a stream they do not hand out.
bool answersEmptyForWindowPlay(const std::string& type) {
    return type != "hik" && type != "dahua" && type != "file";
}

WindowPlayRequest windowPlayRequest(const LiveOptions& o, const Slot& slot, OV::WindowHandle wnd, ovwin::WindowId own) {
    if (wnd == 0) {
        std::string text = "type \"" + o.type + "\" gives no channel through " + slot.name +
                           "; it plays only into a window: use --window or --wid (with an X display)";
        if (!o.h264) {
            text += ", or --h264 for its H.264 frames";
        }
        throw OV::ovnexception_imp(OV::OVN_NO_OPERATION, text);
    }
    if (o.frames || o.raw) {
        throw UsageError("type \"" + o.type + "\" plays into the window without handing out frames: " +
                         "--frames and --raw do not apply (use --seconds)");
    }
    WindowPlayRequest r;
    r.device = o;
    r.sub = o.sub;
    r.wnd = wnd;
    r.ownWindow = own;
    r.seconds = o.seconds;
    r.record = o.record;
    r.snapshot = o.snapshot;
    return r;
}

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

int runLive(Args& args) {
    const LiveOptions o = parse(args);

    if (o.record) {
        checkWritable(*o.record, "--record", true);
    }
    if (o.snapshot) {
        checkWritable(*o.snapshot, "--snapshot", false);
    }
    std::FILE* raw = nullptr;
    if (o.raw) {
        raw = std::fopen(o.raw->c_str(), "wb");
        if (!raw) {
            throw OV::ovnexception_imp(-1, "cannot write \"" + *o.raw + "\": " + std::strerror(errno));
        }
    }
    FileCloser rawCloser(raw);

    OwnWindow window;
    OV::WindowHandle wnd = 0;
    if (o.wid) {
        wnd = static_cast<OV::WindowHandle>(*o.wid);
    } else if (o.window) {
        window.id = ovwin::createWindow(kWindowWidth, kWindowHeight, ("ovctl live: " + o.chan).c_str());
        if (window.id == 0) {
            std::fprintf(stderr, "ovctl live: no X display (DISPLAY unset or unreachable): running without a window\n");
        }
        wnd = window.id;
    }

    CoreSession core;
    LiveSession session(o, wnd, raw);
    const Slot slot = pickSlot(o.sub, o.h264);
    OV::ChanOpt opt = {o.type.c_str(), o.addr.c_str(), o.user.c_str(), o.pass.c_str(), o.chan.c_str()};
    boost::shared_ptr<OV::LiveChan> channel;
    bool offered = true;
    try {
        channel = slot.open(&opt);
    } catch (const OV::ovnexception& e) {
        if (e.code() != OV::OVN_NO_OPERATION || !playsIntoWindow(o.type)) {
            rethrowWithVendorCode(e, o.type);
        }
        offered = false;
    }
    if (!channel && (!offered || answersEmptyForWindowPlay(o.type)) && playsIntoWindow(o.type)) {
        return runWindowPlay(windowPlayRequest(o, slot, wnd, window.id));
    }
    if (!channel) {
        std::string text = std::string(slot.name) + " gave no channel for \"" + o.chan + "\"";
        const std::string cause = o.type == "file" ? fileCause(o.chan) : "";
        if (!cause.empty()) {
            text += ": " + cause;
        }
        throw OV::ovnexception_imp(-1, text);
    }
    OV::FrameCallback onFrame = [&session](OV::StreamFrame* frame) { session.onFrame(frame); };
    channel->SetCallback(onFrame, OV::FrameCallback());

    const bool tty = isatty(STDOUT_FILENO) != 0;
    StatusLine statusLine;
    InterruptScope interrupts;
    const Clock::time_point start = Clock::now();
    int32_t started = 0;
    try {
        started = channel->Start();
    } catch (const OV::ovnexception& e) {
        rethrowWithVendorCode(e, o.type);
    }
    if (started != 0) {
        throw OV::ovnexception_imp(started, "Start of the channel failed");
    }

    bool stalled = false;
    Clock::time_point lastStatus = start;
    Counters lastCounters;
    for (;;) {
        if (session.waitDone(kPollEvery) || InterruptScope::interrupted()) {
            break;
        }
        const Clock::time_point now = Clock::now();
        if (o.seconds && now - start >= std::chrono::seconds(*o.seconds)) {
            break;
        }
        if (window.id != 0 && ovwin::closeRequested(window.id)) {
            break;
        }
        const std::string notes = session.takeNotes();
        if (!notes.empty()) {
            std::fprintf(stderr, "%sovctl live: %s", tty ? "\n" : "", notes.c_str());
        }
        const std::optional<Clock::time_point> last = session.lastArrival();
        if (now - last.value_or(start) >= kStallLimit) {
            stalled = true;
            break;
        }
        if (tty && now - lastStatus >= kStatusEvery) {
            const Counters c = session.counters();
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
    statusLine.finish();
    session.rethrow();

    const Counters c = session.counters();
    const double elapsed = secondsBetween(start, end);
    if (inBlocks(c)) {
        std::printf("%s channel \"%s\" through %s: %lld blocks in %.2f s, %.1f blocks/s, %.1f kbit/s\n", o.type.c_str(),
                    o.chan.c_str(), slot.name, c.frames, elapsed, c.frames / elapsed, c.bytes * 8 / elapsed / 1000);
    } else {
        std::printf("%s channel \"%s\" through %s: %lld frames (%lld key) in %.2f s, %.1f fps, %.1f kbit/s\n",
                    o.type.c_str(), o.chan.c_str(), slot.name, c.frames, c.keys, elapsed, c.frames / elapsed,
                    c.bytes * 8 / elapsed / 1000);
    }
    if (c.headers > 0 || c.skipped > 0) {
        std::printf("  %lld stream headers; %lld blocks of another stream type not decoded\n", c.headers, c.skipped);
    }
    int rc = 0;
    if (o.raw) {
        if (std::fflush(raw) != 0) {
            std::fprintf(stderr, "ovctl live: cannot write \"%s\": %s\n", o.raw->c_str(), std::strerror(errno));
            rc = 1;
        } else {
            std::printf("  raw blocks: %s (%lld bytes)\n", o.raw->c_str(), c.bytes);
        }
    }
    boost::shared_ptr<OV::LivePlayDec> decoder = session.decoder();
    if (o.record) {
        if (decoder && session.recording()) {
            decoder->StopSave();
            const std::string shortfall = recordingShortfall(*o.record, session.decoderType(), c);
            if (!shortfall.empty()) {
                std::fprintf(stderr,
                             "ovctl live: recording \"%s\" is cut short: %s (a write failed: the disk may be full "
                             "or the file too large)\n",
                             o.record->c_str(), shortfall.c_str());
                rc = 1;
            } else {
                std::printf("  recording: %s (stream-type %d decoder)\n", o.record->c_str(), session.decoderType());
            }
        } else {
            std::fprintf(stderr, "ovctl live: nothing recorded: no block arrived\n");
            rc = 1;
        }
    }
    if (o.snapshot) {
        boost::shared_ptr<OV::JpegData> jpeg = decoder ? decoder->Capture() : boost::shared_ptr<OV::JpegData>();
        std::FILE* out = jpeg ? std::fopen(o.snapshot->c_str(), "wb") : nullptr;
        if (!jpeg) {
            std::fprintf(stderr, "ovctl live: no picture to capture\n");
            rc = 1;
        } else if (!out ||
                   std::fwrite(jpeg->Data(), 1, static_cast<size_t>(jpeg->Size()), out) !=
                       static_cast<size_t>(jpeg->Size()) ||
                   std::fclose(std::exchange(out, nullptr)) != 0) {
            std::fprintf(stderr, "ovctl live: cannot write \"%s\": %s\n", o.snapshot->c_str(), std::strerror(errno));
            rc = 1;
        } else {
            int width = 0;
            int height = 0;
            jpegSize(jpeg->Data(), jpeg->Size(), &width, &height);
            std::printf("  snapshot: %s (%dx%d JPEG, %d bytes)\n", o.snapshot->c_str(), width, height, jpeg->Size());
        }
        if (out) {
            std::fclose(out);
        }
    }
    if (stalled) {
        throw OV::ovnexception_imp(-1, "no data from the channel for " + std::to_string(kStallLimit.count()) + " s");
    }
    return rc;
}

}  // namespace ovctl
