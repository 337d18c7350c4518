#include "kel_sdk_chan.h"

namespace sms {

boost::shared_ptr<KelSdkChan> KelSdkChan::Open(OV::ChanOpt* opt, int32_t stream) {
    boost::shared_ptr<LoginHD> login = Login(opt->addr, opt->user, opt->passw);
    if (!login) {
        return boost::shared_ptr<KelSdkChan>();
    }
    return boost::shared_ptr<KelSdkChan>(
        new KelSdkChan(opt->chan == nullptr ? std::string() : std::string(opt->chan), stream, login));
}

KelSdkChan::KelSdkChan(const std::string& chanId, int32_t stream, boost::shared_ptr<LoginHD> login)
    : chanId_(chanId), stream_(stream), login_(login) {}

KelSdkChan::~KelSdkChan() {
    if (playing_) {
        // returns once no callback of the stream runs any more, so the user
        // pointer handed to the server is never used after this
        KelSms_Stoprealstream(handle_);
    }
}

int32_t KelSdkChan::SetCallback(OV::FrameCallback frameCallback, OV::FrameCallback secondCallback) {
    frameCallback_ = frameCallback;
    secondCallback_ = secondCallback;
    return 0;
}

int32_t KelSdkChan::Start() {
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
    // nothing may leave into the client library's thread
    try {
        static_cast<KelSdkChan*>(data->user)->deliver(*data);
    } catch (...) {
    }
}

void KelSdkChan::deliver(const RealData& data) {
    // a vendor stream relayed by the server is no H.264 frame; and before
    // SetCallback there is nobody to hand a frame to
    if (data.streamType != OV::STREAM_H264 || !frameCallback_) {
        return;
    }
    OV::StreamFrame frame = {};
    frame.data = data.data;
    frame.size = data.len;
    frame.kind = OV::FRAME_H264;
    frame.time = data.pts;
    frameCallback_(&frame);
}

}  // namespace sms
