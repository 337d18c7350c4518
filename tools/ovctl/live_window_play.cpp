/*
 * Runs a live play that the device layer draws straight into a window, polling it from the
 * command's thread. It opens the play through the type's RealPlay slot, keeps trying to start a
 * recording, shows a status line, and stops on a time limit, Ctrl-C or the window's disappearance.
 * The capture and the stop of the recording happen while the play is still open; then the play is
 * released, and the result files are checked and reported.
 */
#include "live_window_play.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>

#include <ov/ovnexception.h>
#include <ov/videodevsdk.h>

#include "device_slot.h"
#include "run_outputs.h"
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
    // Resetting to an empty record makes a second release, such as the destructor's after an
    // explicit one, do nothing.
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
    OvSmsRealPlayOpt opt{d.type.c_str(), d.addr.c_str(), d.user.c_str(),    d.pass.c_str(),
                         d.chan.c_str(), r.sub ? 1 : 0,  r.window->handle()};
    RealChan chan;
    // An empty RealPlay slot throws the not-offered error before any call; a nonzero answer is
    // thrown with that answer as its code.
    const int32_t result = requireSlot(sdk->RealPlay, d.type, "live play into a window")(&opt, chan);
    if (result != 0) {
        throw OV::ovnexception_imp(result, "the live play into the window was refused");
    }
    return chan;
}

// A member the plug-in left empty answers like a refusal, not with the
// wrapper's exception.
template <class Member, class... A>
int32_t callMember(const Member& member, int32_t refused, A... args) {
    // An empty member gives the caller's refusal code, e.g. OVSMS_NOT_RECORDING for SaveRealData,
    // so the caller treats it like a device refusal.
    return member ? member(args...) : refused;
}

}  // namespace

int runWindowPlay(const WindowPlayRequest& r) {
    const OV::WindowHandle wnd = r.window->handle();
    RealChanHolder play(openRealPlay(r));
    RealChan& chan = play.get();

    StatusLine statusLine;
    InterruptScope interrupts;
    const Clock::time_point start = Clock::now();
    Clock::time_point lastStatus = start;
    // The stream's decoder comes with its first pictures, and a recording
    // needs it: the start is asked again until it succeeds.
    bool recording = false;
    for (;;) {
        const Clock::time_point now = Clock::now();
        // SaveRealData is asked on each pass until it answers 0; once it has, it is never asked
        // again.
        if (r.record && !recording) {
            OvSmsSaveRealDataOpt opt{0, r.record->c_str()};
            recording = callMember(chan.SaveRealData, OV::OVSMS_NOT_RECORDING, &opt) == 0;
        }
        if (InterruptScope::interrupted() || (r.seconds && now - start >= std::chrono::seconds(*r.seconds)) ||
            r.window->gone()) {
            break;
        }
        if (now - lastStatus >= kStatusEvery) {
            char text[120];
            std::snprintf(text, sizeof text, "playing into the window  %6.1f s%s",
                          std::chrono::duration<double>(now - start).count(), recording ? "  recording" : "");
            statusLine.show(text);
            lastStatus = now;
        }
        std::this_thread::sleep_for(kPollEvery);
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

    int32_t captured = 0;
    // The capture is taken before the play is released, while the channel's members are still set.
    if (r.snapshot) {
        OvSmsCaptureOpt opt{0, r.snapshot->c_str()};
        captured = callMember(chan.Capture, OV::OVSMS_NOT_CAPTURED, &opt);
    }
    if (recording) {
        callMember(chan.StopSaveRealData, OV::OVSMS_NOT_RECORDING);
    }
    play.release();
    statusLine.finish();

    const DeviceChannel& d = r.device;
    std::printf("%s channel \"%s\" through RealPlay: played into window 0x%lx for %.2f s\n", d.type.c_str(),
                d.chan.c_str(), static_cast<unsigned long>(wnd), elapsed);
    int rc = 0;
    if (r.record) {
        // rc ends up 1 if either file check fails.
        rc |= reportRecordingFile("live", *r.record, recording, "the played stream never got a decoder");
    }
    if (r.snapshot) {
        rc |= reportSnapshotFile("live", *r.snapshot, captured);
    }
    return rc;
}

}  // namespace ovctl
