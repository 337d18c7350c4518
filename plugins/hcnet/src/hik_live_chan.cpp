#include "hik_live_chan.h"

#include <cstdlib>
#include <cstring>

#include <ov/pluginkit/channel_number.h>

#include "hik_error_text.h"
#include "hik_login.h"

namespace hik {
HikLiveChan::HikLiveChan(boost::shared_ptr<LoginHD> login, int32_t channel, int32_t streamType, bool passThrough)
    : login_(login),
      channel_(channel),
      handle_(-1),
      demux_(new CMpeg2Demux()),
      streamType_(streamType),
      passThrough_(passThrough ? 1 : 0) {
    // fed even before SetCallback, so the demultiplexer stays in step; runs
    // on the vendor's thread inside its visit
    demux_->SetEsCBK([this](uint8_t streamId, const uint8_t* data, int32_t size, uint64_t timeMs, int32_t flag) {
        if (streamId != 0xE0) {
            return 0;
        }
        if (feed_.TakeRestart()) {
            pts_ = PtsCheck();
        }
        OV::StreamFrame frame = {data, size, OV::FRAME_H264,    pts_.Relative(int64_t(timeMs)),
                                 0,    0,    flag != 0 ? 1 : 0, OV::STREAM_H264};
        feed_.Deliver(&frame);
        return 0;
    });
}

HikLiveChan::~HikLiveChan() {
    feed_.Close();
    // returns once the vendor thread has left our handlers for good (at once
    // when this is that thread, which then ends as it leaves)
    if (handle_ != -1) {
        NET_DVR_StopRealPlay(handle_);
    }
}

int32_t HikLiveChan::SetCallback(OV::FrameCallback onFrame, OV::FrameCallback second) {
    feed_.SetCallback(onFrame, second);
    return 0;
}

int32_t HikLiveChan::Start() {
    if (handle_ != -1) {
        // a new play would orphan the running one, whose vendor thread would
        // then keep calling into this channel after its release
        return 0;
    }
    HcPreviewInfo preview;
    std::memset(&preview, 0, sizeof preview);
    preview.channel = channel_;
    preview.streamType = uint32_t(streamType_);
    preview.linkMode = 0;
    preview.window = 0;
    preview.blocked = 1;
    preview.passbackRecord = 0;
    preview.previewMode = 0;
    preview.protocolType = 0;
    const int32_t handle =
        NET_DVR_RealPlay_V40(login_->userId(), &preview, passThrough_ ? &OnPassThroughData : &OnDemuxData, this);
    if (handle == -1) {
        RaiseLastHikError();
        return -1;
    }
    handle_ = handle;
    return 0;
}

int32_t HikLiveChan::MakeKeyFrame() {
    NET_DVR_MakeKeyFrame(login_->userId(), channel_);
    return 0;
}

void HikLiveChan::OnPassThroughData(int32_t, uint32_t dataType, uint8_t* data, uint32_t size, void* user) {
    HikLiveChan* self = static_cast<HikLiveChan*>(user);
    try {
        OV::pluginkit::LiveFeed::Visit visit(self->feed_);
        if (!visit) {
            return;
        }
        OV::StreamFrame frame = {data,
                                 int32_t(size),
                                 dataType == HC_DATA_STREAM_HEADER ? OV::FRAME_VENDOR_HEADER : OV::FRAME_VENDOR_DATA,
                                 TimeOfDayMs(),
                                 0,
                                 0,
                                 1,
                                 OV::STREAM_HIK};
        self->feed_.Deliver(&frame);
    } catch (...) {
        // nothing may leave into the vendor's thread
    }
}

void HikLiveChan::OnDemuxData(int32_t, uint32_t dataType, uint8_t* data, uint32_t size, void* user) {
    if (dataType != HC_DATA_STREAM) {
        return;
    }
    HikLiveChan* self = static_cast<HikLiveChan*>(user);
    try {
        OV::pluginkit::LiveFeed::Visit visit(self->feed_);
        if (visit) {
            self->demux_->AddData(data, int32_t(size));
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
    boost::shared_ptr<LoginHD> login = HikLogin(opt->addr, opt->user, opt->passw);
    if (!login) {
        return boost::shared_ptr<OV::LiveChan>();
    }
    HikLiveChan* chan = new HikLiveChan(login, channel, streamType, passThrough);
    return OV::pluginkit::LiveFeed::Handle<OV::LiveChan>(chan, chan->feed());
}

}  // namespace hik
