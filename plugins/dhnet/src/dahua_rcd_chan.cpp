/*
 * Streams a recorded time range of one recorder channel to the host as raw vendor blocks.
 * MakeRcdChan resolves the channel number and the shared login, then builds the channel. Start
 * opens the vendor playback with data and progress callbacks pointed at this object and then
 * raises the speed, while Pause and Resume only flip the feed's paused flag. Blocks arrive on the
 * vendor's thread in OnData and go straight to the feed.
 */
#include "dahua_rcd_chan.h"

#include <ov/pluginkit/channel_number.h>

#include "dahua_error_text.h"
#include "dahua_login.h"
#include "dahua_rcd_time.h"

namespace dahua {
namespace {

// Four speed steps up: the recorder sends as fast as it can, so that the host
// is not starved.
const int kFastPlaySteps = 4;

}  // namespace

DahuaRcdChan::DahuaRcdChan(boost::shared_ptr<LoginHD> login, int32_t channel, const OV::DevTime& begin,
                           const OV::DevTime& end)
    : login_(login), channel_(channel), begin_(ToDhTime(begin)), end_(ToDhTime(end)) {}

DahuaRcdChan::~DahuaRcdChan() {
    feed_.SetPaused(false);
    if (handle_ != 0) {
        CLIENT_StopPlayBack(handle_);
    }
}

int32_t DahuaRcdChan::SetCallback(OV::FrameCallback onFrame) {
    feed_.SetCallback(onFrame);
    return 0;
}

int32_t DahuaRcdChan::Start() {
    // A second Start keeps the running playback, whose callbacks already point at this object.
    if (handle_ != 0) {
        return 0;
    }
    if (!login_) {
        return -1;
    }
    // this is the user data for both callbacks, so the object must outlive the handle; the
    // destructor stops the playback first.
    handle_ = CLIENT_PlayBackByTimeEx(login_->loginId(), channel_, &begin_, &end_, 0, &OnProgress, this, &OnData, this);
    if (handle_ == 0) {
        RaiseLastDahuaError();
        return -1;
    }
    // Each call raises the speed one step; their results are ignored because the playback is
    // already running.
    for (int i = 0; i < kFastPlaySteps; ++i) {
        CLIENT_FastPlayBack(handle_);
    }
    return 0;
}

void DahuaRcdChan::Pause() {
    feed_.SetPaused(true);
}

void DahuaRcdChan::Resume() {
    feed_.SetPaused(false);
}

int32_t DahuaRcdChan::OnData(int32_t, uint32_t, uint8_t* data, uint32_t size, void* user) {
    // the recorder's blocks are passed on as they come; their kind is not looked at
    static_cast<DahuaRcdChan*>(user)->feed_.Deliver(data, size, OV::FRAME_VENDOR_DATA, OV::STREAM_DAHUA);
    return 1;
}

void DahuaRcdChan::OnProgress(int32_t, uint32_t, uint32_t, void*) {}

boost::shared_ptr<OV::RcdChan> MakeRcdChan(OV::RcdChanOpt* opt) {
    int32_t channel = 0;
    if (opt == nullptr || !OV::pluginkit::ChannelNumber(opt->chan, &channel)) {
        return boost::shared_ptr<OV::RcdChan>();
    }
    boost::shared_ptr<LoginHD> login = DahuaLogin(opt->addr, opt->user, opt->passw);
    if (!login) {
        // Unlike the live channel, an empty login gives no channel here.
        return boost::shared_ptr<OV::RcdChan>();
    }
    return boost::shared_ptr<OV::RcdChan>(new DahuaRcdChan(login, channel, opt->start, opt->end));
}

}  // namespace dahua
