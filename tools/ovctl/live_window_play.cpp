#include "live_window_play.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>

#include <ov/ovnexception.h>
#include <ov/videodevsdk.h>

#include "device_slot.h"
#include "run_scope.h"
#include "status_line.h"

namespace ovctl {
namespace {

using Clock = std::chrono::steady_clock;

// The live play's session ends with the last copy of its record's members;
// this holder makes that moment explicit, before the summary is printed.
class RealChanHolder {
public:
    explicit RealChanHolder(RealChan chan) : chan_(std::move(chan)) {}
    ~RealChanHolder() { release(); }
    RealChanHolder(const RealChanHolder&) = delete;
    RealChanHolder& operator=(const RealChanHolder&) = delete;

    RealChan& get() { return chan_; }
    void release() {
        if (chan_.Close) {
            chan_.Close();
        }
        chan_ = RealChan();
    }

private:
    RealChan chan_;
};

RealChan openRealPlay(const WindowPlayRequest& r) {
    const DeviceChannel& d = r.device;
    boost::shared_ptr<VideoDevSDK> sdk = deviceSdk(d.type);
    OvSmsRealPlayOpt opt{d.type.c_str(), d.addr.c_str(), d.user.c_str(), d.pass.c_str(),
                         d.chan.c_str(), r.sub ? 1 : 0,  r.wnd};
    RealChan chan;
    const int32_t result = requireSlot(sdk->RealPlay, d.type, "live play")(&opt, chan);
    if (result != 0) {
        throw OV::ovnexception_imp(result, "the live play into the window was refused");
    }
    return chan;
}

long long fileSize(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// A member the plug-in left empty answers like a refusal, not with the
// wrapper's exception.
template <class Member, class... A>
int32_t callMember(const Member& member, int32_t refused, A... args) {
    return member ? member(args...) : refused;
}

}  // namespace

int runWindowPlay(const WindowPlayRequest& r) {
    RealChanHolder play(openRealPlay(r));
    RealChan& chan = play.get();

    const bool tty = isatty(STDOUT_FILENO) != 0;
    StatusLine statusLine;
    InterruptScope interrupts;
    const Clock::time_point start = Clock::now();
    Clock::time_point lastStatus = start;
    // The stream's decoder comes with its first pictures, and a recording
    // needs it: the start is asked again until it succeeds.
    bool recording = false;
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (r.record && !recording) {
            OvSmsSaveRealDataOpt opt{0, r.record->c_str()};
            recording = callMember(chan.SaveRealData, OV::OVSMS_NOT_RECORDING, &opt) == 0;
        }
        if (InterruptScope::interrupted() || (r.seconds && now - start >= std::chrono::seconds(*r.seconds)) ||
            (r.ownWindow != 0 && ovwin::closeRequested(r.ownWindow))) {
            break;
        }
        if (tty && now - lastStatus >= kStatusEvery) {
            char text[120];
            std::snprintf(text, sizeof text, "playing into the window  %6.1f s%s",
                          std::chrono::duration<double>(now - start).count(), recording ? "  recording" : "");
            statusLine.show(text);
            lastStatus = now;
        }
        std::this_thread::sleep_for(kPollEvery);
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    statusLine.finish();

    int rc = 0;
    int32_t captured = 0;
    if (r.snapshot) {
        OvSmsCaptureOpt opt{0, r.snapshot->c_str()};
        captured = callMember(chan.Capture, OV::OVSMS_NOT_CAPTURED, &opt);
    }
    if (recording) {
        callMember(chan.StopSaveRealData, OV::OVSMS_NOT_RECORDING);
    }
    play.release();

    const DeviceChannel& d = r.device;
    std::printf("%s channel \"%s\" through RealPlay: played into window 0x%lx for %.2f s\n", d.type.c_str(),
                d.chan.c_str(), static_cast<unsigned long>(r.wnd), elapsed);
    if (r.record) {
        const long long size = recording ? fileSize(*r.record) : -1;
        if (!recording) {
            std::fprintf(stderr, "ovctl live: nothing recorded: the played stream never got a decoder\n");
            rc = 1;
        } else if (size <= 0) {
            std::fprintf(stderr, "ovctl live: recording \"%s\" is empty\n", r.record->c_str());
            rc = 1;
        } else {
            std::printf("  recording: %s (%lld bytes)\n", r.record->c_str(), size);
        }
    }
    if (r.snapshot) {
        if (captured != 0) {
            std::fprintf(stderr, "ovctl live: no picture to capture into \"%s\" (device answered %d)\n",
                         r.snapshot->c_str(), int(captured));
            rc = 1;
        } else {
            std::printf("  snapshot: %s (%lld bytes)\n", r.snapshot->c_str(), fileSize(*r.snapshot));
        }
    }
    return rc;
}

}  // namespace ovctl
