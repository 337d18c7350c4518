#include "kel_sdk_chan.h"

namespace sms {

boost::shared_ptr<OV::LiveChan> KelSdkChan::Open(OV::ChanOpt* opt, int32_t stream) {
    boost::shared_ptr<LoginHD> login = Login(opt->addr, opt->user, opt->passw);
    if (!login) {
        return boost::shared_ptr<OV::LiveChan>();
    }
    KelSdkChan* chan = new KelSdkChan(opt->chan == nullptr ? std::string() : std::string(opt->chan), stream, login);
    return OV::pluginkit::LiveFeed::Handle<OV::LiveChan>(chan, chan->feed_);
}

KelSdkChan::KelSdkChan(const std::string& chanId, int32_t stream, boost::shared_ptr<LoginHD> login)
    : chanId_(chanId), stream_(stream), login_(login) {}

KelSdkChan::~KelSdkChan() {
    feed_.Close();
    if (playing_) {
        // returns once no callback of the stream runs any more (at once from
        // the stream's own thread, which then leaves), so the user pointer
        // handed to the server is never used after this
        KelSms_Stoprealstream(handle_);
    }
}

int32_t KelSdkChan::SetCallback(OV::FrameCallback frameCallback, OV::FrameCallback secondCallback) {
    feed_.SetCallback(frameCallback, secondCallback);
    return 0;
}

int32_t KelSdkChan::Start() {
    if (playing_) {
        // a second stream would overwrite the handle of the first, which
        // would then call into this channel after its release
        return 0;
    }
    // the H.264 channels ask for the stream number itself: the server's
    // modes 0 and 1 are the device's H.264 main and sub stream
    KelSmsRealStreamByIdOpt opt = {login_->handle(), chanId_.c_str(), stream_, &KelSdkChan::OnData, this};
    int32_t handle = -1;
    const int32_t result = KelSms_GetrealStreamByID(&opt, &handle);
    if (result == 0) {
        handle_ = handle;
        playing_ = true;
    }
    return result;
}

void KelSdkChan::OnData(RealData* data) {
    if (data == nullptr || data->user == nullptr) {
        return;
    }
    KelSdkChan* self = static_cast<KelSdkChan*>(data->user);
    // nothing may leave into the client library's thread
    try {
        OV::pluginkit::LiveFeed::Visit visit(self->feed_);
        if (visit) {
            self->deliver(*data);
        }
    } catch (...) {
    }
}

void KelSdkChan::deliver(const RealData& data) {
    // a vendor stream relayed by the server is no H.264 frame
    if (data.streamType != OV::STREAM_H264) {
        return;
    }
    OV::StreamFrame frame = {};
    frame.data = data.data;
    frame.size = data.len;
    frame.kind = OV::FRAME_H264;
    frame.time = data.pts;
    feed_.Deliver(&frame);
}

}  // namespace sms
