#include "hik_rcd_chan.h"

#include <cstring>

#include <boost/make_shared.hpp>

#include <hcnetsdk/hcnet_sdk.h>

#include "channel_number.h"
#include "hik_error_text.h"
#include "hik_live_chan.h"
#include "hik_login.h"
#include "rcd_time.h"

namespace hik {
namespace {

// The stream identity part of the playback record, which names the channel
// by number instead.
const uint32_t kStreamIdSize = 72;
const int kFastForwardSteps = 4;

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

HcPlayCond PlayCondition(int32_t channel, const OV::DevTime& begin, const OV::DevTime& end, uintptr_t window) {
    HcPlayCond cond;
    std::memset(&cond, 0, sizeof cond);
    cond.size = sizeof cond;
    cond.streamIdSize = kStreamIdSize;
    cond.channel = channel;
    cond.begin = ToHcTime(begin);
    cond.end = ToHcTime(end);
    cond.window = window;
    return cond;
}

HikRcdChan::HikRcdChan(boost::shared_ptr<LoginHD> login, int32_t handle) : login_(login), handle_(handle) {}

HikRcdChan::~HikRcdChan() {
    SetGate(false);
    NET_DVR_StopPlayBack(handle_);
}

int32_t HikRcdChan::SetCallback(OV::FrameCallback onFrame) {
    const boost::shared_ptr<RcdPause> gate = boost::make_shared<RcdPause>();
    Handler handler = [onFrame, gate](int32_t, uint32_t dataType, uint8_t* data, uint32_t size) {
        gate->Wait();
        OV::StreamFrame frame = {data,
                                 int32_t(size),
                                 dataType == HC_DATA_STREAM_HEADER ? OV::FRAME_VENDOR_HEADER : OV::FRAME_VENDOR_DATA,
                                 TimeOfDayMs(),
                                 0,
                                 0,
                                 1,
                                 OV::STREAM_HIK};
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

int32_t HikRcdChan::Start() {
    if (!NET_DVR_SetPlayDataCallBack_V40(handle_, &OnData, this)) {
        RaiseLastHikError();
        return -1;
    }
    if (!NET_DVR_PlayBackControl_V40(handle_, HC_PLAY_START, nullptr, 0, nullptr, nullptr)) {
        RaiseLastHikError();
        return -1;
    }
    // the recorder sends faster than real time, so the host is not starved
    for (int i = 0; i < kFastForwardSteps; ++i) {
        NET_DVR_PlayBackControl_V40(handle_, HC_PLAY_FAST, nullptr, 0, nullptr, nullptr);
    }
    return 0;
}

void HikRcdChan::Pause() {
    SetGate(true);
}

void HikRcdChan::Resume() {
    SetGate(false);
}

void HikRcdChan::SetGate(bool paused) {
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

void HikRcdChan::OnData(int32_t handle, uint32_t dataType, uint8_t* data, uint32_t size, void* user) {
    HikRcdChan* self = static_cast<HikRcdChan*>(user);
    try {
        Handler handler;
        {
            std::lock_guard<std::mutex> lock(self->mutex_);
            handler = self->handler_;
        }
        // blocks before SetCallback have nobody to go to
        if (handler) {
            handler(handle, dataType, data, size);
        }
    } catch (...) {
        // the vendor's thread must survive whatever the host's callback throws
    }
}

boost::shared_ptr<OV::RcdChan> MakeRcdChan(OV::RcdChanOpt* opt) {
    int32_t channel = 0;
    if (opt == nullptr || !ChannelNumber(opt->chan, &channel)) {
        return boost::shared_ptr<OV::RcdChan>();
    }
    boost::shared_ptr<LoginHD> login = HikLogin(opt->addr, opt->user, opt->passw);
    if (!login) {
        return boost::shared_ptr<OV::RcdChan>();
    }
    const HcPlayCond cond = PlayCondition(channel, opt->start, opt->end, 0);
    const int32_t handle = NET_DVR_PlayBackByTime_V40(login->userId(), &cond);
    if (handle == -1) {
        RaiseLastHikError();
        return boost::shared_ptr<OV::RcdChan>();
    }
    return boost::shared_ptr<OV::RcdChan>(new HikRcdChan(login, handle));
}

}  // namespace hik
