#include "dahua_live_chan.h"

#include <cstdio>
#include <cstring>

#include <ov/ovnexception.h>
#include <ov/pluginkit/channel_number.h>

#include <dhnetsdk/dhnet_sdk.h>

#include "dahua_error_text.h"
#include "dahua_login.h"

namespace dahua {
namespace {

// The vendor answers a real-play request within this time, or fails it.
const uint32_t kStartWaitMs = 10000;

}  // namespace

DahuaLiveChan::DahuaLiveChan(boost::shared_ptr<LoginHD> login, int32_t channel, int32_t streamType, bool passThrough)
    : channel_(channel),
      handle_(0),
      analyzer_(nullptr),
      login_(login),
      streamType_(streamType),
      passThrough_(passThrough ? 1 : 0) {
    // a failed creation leaves no analyzer: fed nothing, the channel then
    // delivers no frames instead of failing
    if (ANALYZER_Create(0, &analyzer_) != 0) {
        analyzer_ = nullptr;
    }
}

DahuaLiveChan::~DahuaLiveChan() {
    feed_.Close();
    // returns once the vendor thread has left our handlers for good (at once
    // when this is that thread, which then ends as it leaves)
    if (handle_ != 0) {
        CLIENT_StopRealPlay(handle_);
    }
    if (analyzer_ != nullptr) {
        ANALYZER_Destroy(analyzer_);
    }
}

int32_t DahuaLiveChan::SetCallback(OV::FrameCallback onFrame, OV::FrameCallback second) {
    feed_.SetCallback(onFrame, second);
    return 0;
}

int32_t DahuaLiveChan::Start() {
    try {
        return StartPlay();
    } catch (const OV::ovnexception&) {
        throw;
    } catch (...) {
        std::printf("catch exception\n");
        return -1;
    }
}

int32_t DahuaLiveChan::StartPlay() {
    if (!login_) {
        // the login was refused without a code: there is no session to play on
        return -1;
    }
    if (handle_ != 0) {
        // a new play would orphan the running one, whose vendor thread would
        // then keep calling into this channel after its release
        return 0;
    }
    const int32_t handle =
        CLIENT_StartRealPlay(login_->loginId(), channel_, 0, streamType_,
                             passThrough_ ? &OnPassThroughData : &OnAnalyzerData, 0, this, kStartWaitMs);
    if (handle == 0) {
        RaiseLastDahuaError();
        std::printf("CLIENT_StartRealPlay failed\n");
        return -1;
    }
    handle_ = handle;
    return 0;
}

int32_t DahuaLiveChan::MakeKeyFrame() {
    if (!login_) {
        return -1;
    }
    CLIENT_MakeKeyFrame(login_->loginId(), channel_, streamType_ == 3 ? 1 : 0);
    return 0;
}

void DahuaLiveChan::OnPassThroughData(int32_t, uint32_t, uint8_t* data, uint32_t size, int32_t, void* user) {
    DahuaLiveChan* self = static_cast<DahuaLiveChan*>(user);
    try {
        OV::pluginkit::LiveFeed::Visit visit(self->feed_);
        if (!visit) {
            return;
        }
        OV::StreamFrame frame = {data, int32_t(size), OV::FRAME_VENDOR_DATA, TimeOfDayMs(), 0, 0, 1, OV::STREAM_DAHUA};
        self->feed_.Deliver(&frame);
    } catch (...) {
        // nothing may leave into the vendor's thread
    }
}

void DahuaLiveChan::OnAnalyzerData(int32_t, uint32_t, uint8_t* data, uint32_t size, int32_t, void* user) {
    DahuaLiveChan* self = static_cast<DahuaLiveChan*>(user);
    try {
        OV::pluginkit::LiveFeed::Visit visit(self->feed_);
        if (!visit || self->analyzer_ == nullptr) {
            return;
        }
        // fed even before SetCallback, so the analyzer stays in step
        ANALYZER_Feed(self->analyzer_, data, size);
        SaFrameInfo record;
        std::memset(&record, 0, sizeof record);
        while (ANALYZER_NextFrame(self->analyzer_, &record) == 0) {
            if (record.frameType != SA_FRAME_VIDEO) {
                continue;
            }
            if (self->feed_.TakeRestart()) {
                self->clock_ = AnalyzerClock();
            }
            const int64_t time = self->clock_.Next(record.timeStamp);
            OV::StreamFrame frame = {record.data,
                                     record.length,
                                     OV::FRAME_H264,
                                     time,
                                     0,
                                     0,
                                     record.frameSubType == SA_SUBTYPE_KEY ? 1 : 0,
                                     OV::STREAM_H264};
            self->feed_.Deliver(&frame);
        }
    } catch (...) {
        // nothing may leave into the vendor's thread
    }
}

boost::shared_ptr<OV::LiveChan> MakeLiveChan(OV::ChanOpt* opt, int32_t streamType, bool passThrough) {
    int32_t channel = 0;
    if (opt == nullptr || !OV::pluginkit::ChannelNumber(opt->chan, &channel)) {
        return boost::shared_ptr<OV::LiveChan>();
    }
    boost::shared_ptr<LoginHD> login = DahuaLogin(opt->addr, opt->user, opt->passw);
    DahuaLiveChan* chan = new DahuaLiveChan(login, channel, streamType, passThrough);
    return OV::pluginkit::LiveFeed::Handle<OV::LiveChan>(chan, chan->feed());
}

}  // namespace dahua
