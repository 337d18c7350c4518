#include "dahua_rcd_chan.h"

#include <boost/make_shared.hpp>

#include "channel_number.h"
#include "dahua_error_text.h"
#include "dahua_live_chan.h"
#include "dahua_login.h"
#include "dahua_rcd_time.h"

namespace dahua {
namespace {

// Four speed steps up: the recorder sends as fast as it can, so that the host
// is not starved.
const int kFastPlaySteps = 4;

}  // namespace

void RcdPause::Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    resumed_.wait(lock, [this] { return !paused_; });
}

void RcdPause::Set(bool paused) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        paused_ = paused;
    }
    if (!paused) {
        resumed_.notify_all();
    }
}

DahuaRcdChan::DahuaRcdChan(boost::shared_ptr<LoginHD> login, int32_t channel, const OV::DevTime& begin,
                           const OV::DevTime& end)
    : login_(login), channel_(channel), begin_(ToDhTime(begin)), end_(ToDhTime(end)) {}

DahuaRcdChan::~DahuaRcdChan() {
    SetGate(false);
    if (handle_ != 0) {
        CLIENT_StopPlayBack(handle_);
    }
}

int32_t DahuaRcdChan::SetCallback(OV::FrameCallback onFrame) {
    const boost::shared_ptr<RcdPause> gate = boost::make_shared<RcdPause>();
    Handler handler = [onFrame, gate](uint8_t* data, uint32_t size) {
        gate->Wait();
        // the recorder's blocks are passed on as they come; their kind is not looked at
        OV::StreamFrame frame = {data, int32_t(size), OV::FRAME_VENDOR_DATA, TimeOfDayMs(), 0, 0, 1, OV::STREAM_DAHUA};
        if (!onFrame.empty()) {
            onFrame(&frame);
        }
    };
    boost::shared_ptr<RcdPause> old;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        old = gate_;
        gate_ = gate;
        handler_ = handler;
    }
    // a vendor thread held by the gate being replaced must not stay there
    if (old) {
        old->Set(false);
    }
    return 0;
}

int32_t DahuaRcdChan::Start() {
    if (handle_ != 0) {
        return 0;
    }
    if (!login_) {
        return -1;
    }
    handle_ = CLIENT_PlayBackByTimeEx(login_->loginId(), channel_, &begin_, &end_, 0, &OnProgress, this, &OnData, this);
    if (handle_ == 0) {
        RaiseLastDahuaError();
        return -1;
    }
    for (int i = 0; i < kFastPlaySteps; ++i) {
        CLIENT_FastPlayBack(handle_);
    }
    return 0;
}

void DahuaRcdChan::Pause() {
    SetGate(true);
}

void DahuaRcdChan::Resume() {
    SetGate(false);
}

void DahuaRcdChan::SetGate(bool paused) {
    try {
        boost::shared_ptr<RcdPause> gate;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            gate = gate_;
        }
        // before SetCallback there is no gate and nothing to hold
        if (gate) {
            gate->Set(paused);
        }
    } catch (...) {
    }
}

int32_t DahuaRcdChan::OnData(int32_t, uint32_t, uint8_t* data, uint32_t size, void* user) {
    DahuaRcdChan* self = static_cast<DahuaRcdChan*>(user);
    try {
        Handler handler;
        {
            std::lock_guard<std::mutex> lock(self->mutex_);
            handler = self->handler_;
        }
        // blocks before SetCallback have nobody to go to
        if (handler) {
            handler(data, size);
        }
    } catch (...) {
        // nothing may leave into the vendor's thread
    }
    return 1;
}

void DahuaRcdChan::OnProgress(int32_t, uint32_t, uint32_t, void*) {}

boost::shared_ptr<OV::RcdChan> MakeRcdChan(OV::RcdChanOpt* opt) {
    int32_t channel = 0;
    if (opt == nullptr || !ChannelNumber(opt->chan, &channel)) {
        return boost::shared_ptr<OV::RcdChan>();
    }
    boost::shared_ptr<LoginHD> login = DahuaLogin(opt->addr, opt->user, opt->passw);
    if (!login) {
        return boost::shared_ptr<OV::RcdChan>();
    }
    return boost::shared_ptr<OV::RcdChan>(new DahuaRcdChan(login, channel, opt->start, opt->end));
}

}  // namespace dahua
