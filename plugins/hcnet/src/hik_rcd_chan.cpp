/*
 * Opens a windowless playback of a time range and hands its stream to the host. MakeRcdChan logs
 * in and opens the playback, and the HikRcdChan it returns stays silent until Start. Start
 * registers OnData, starts the playback and asks for faster sending. OnData tags each block as
 * header or data and passes it through feed_, which carries the host's callback and the pause
 * state. PlayCondition builds the vendor's playback record for this and for the windowed playback.
 */
#include "hik_rcd_chan.h"

#include <cstring>

#include <hcnetsdk/hcnet_sdk.h>

#include <ov/pluginkit/channel_number.h>

#include "hik_error_text.h"
#include "hik_login.h"
#include "rcd_time.h"

namespace hik {
namespace {

// The stream identity part of the playback record, which names the channel
// by number instead.
const uint32_t kStreamIdSize = 72;
const int kFastForwardSteps = 4;

}  // namespace

HcPlayCond PlayCondition(int32_t channel, const OV::DevTime& begin, const OV::DevTime& end, uintptr_t window) {
    HcPlayCond cond;
    // Zeroed so every field not set below is 0.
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
    // A vendor thread held in a paused feed must be let go first, or stopping would wait on it.
    feed_.SetPaused(false);
    NET_DVR_StopPlayBack(handle_);
}

int32_t HikRcdChan::SetCallback(OV::FrameCallback onFrame) {
    feed_.SetCallback(onFrame);
    return 0;
}

int32_t HikRcdChan::Start() {
    if (started_) {
        // the playback runs already: starting it again would send the range anew
        return 0;
    }
    // The callback is registered before the start, so the first block already has somewhere to go.
    if (!NET_DVR_SetPlayDataCallBack_V40(handle_, &OnData, this)) {
        RaiseLastHikError();
        return -1;
    }
    if (!NET_DVR_PlayBackControl_V40(handle_, HC_PLAY_START, nullptr, 0, nullptr, nullptr)) {
        RaiseLastHikError();
        return -1;
    }
    // started_ is set only after both vendor calls succeed, so a failed Start can be retried.
    started_ = true;
    // the recorder sends faster than real time, so the host is not starved
    for (int i = 0; i < kFastForwardSteps; ++i) {
        // The fast steps' results are ignored; the playback runs even if some are refused.
        NET_DVR_PlayBackControl_V40(handle_, HC_PLAY_FAST, nullptr, 0, nullptr, nullptr);
    }
    return 0;
}

void HikRcdChan::Pause() {
    feed_.SetPaused(true);
}

void HikRcdChan::Resume() {
    feed_.SetPaused(false);
}

void HikRcdChan::OnData(int32_t, uint32_t dataType, uint8_t* data, uint32_t size, void* user) {
    // Only the vendor's stream-header type is tagged as a header; everything else is data.
    static_cast<HikRcdChan*>(user)->feed_.Deliver(
        data, size, dataType == HC_DATA_STREAM_HEADER ? OV::FRAME_VENDOR_HEADER : OV::FRAME_VENDOR_DATA,
        OV::STREAM_HIK);
}

boost::shared_ptr<OV::RcdChan> MakeRcdChan(OV::RcdChanOpt* opt) {
    int32_t channel = 0;
    if (opt == nullptr || !OV::pluginkit::ChannelNumber(opt->chan, &channel)) {
        return boost::shared_ptr<OV::RcdChan>();
    }
    boost::shared_ptr<LoginHD> login = HikLogin(opt->addr, opt->user, opt->passw);
    if (!login) {
        return boost::shared_ptr<OV::RcdChan>();
    }
    // Window 0: the stream goes to the callback, not to a window.
    const HcPlayCond cond = PlayCondition(channel, opt->start, opt->end, 0);
    const int32_t handle = NET_DVR_PlayBackByTime_V40(login->userId(), &cond);
    if (handle == -1) {
        RaiseLastHikError();
        return boost::shared_ptr<OV::RcdChan>();
    }
    return boost::shared_ptr<OV::RcdChan>(new HikRcdChan(login, handle));
}

}  // namespace hik
