#pragma once

#include <cstdint>
#include <string>

#include <boost/shared_ptr.hpp>

#include <ov/contracts.h>
#include <ov/pluginkit/live_feed.h>
#include <ov/servclient.h>

#include "sms_login.h"

namespace sms {

// A live channel of the server as H.264 frames: the server relays the device's
// H.264 channel (stream 0 main, 1 sub) and each frame goes to the frame
// callback as it came, with the server's time stamp. Delivery keeps the live
// channel's promises through a LiveFeed.
class KelSdkChan final : public OV::LiveChan {
public:
    // Empty when the server refused the login. The handle's release closes
    // the feed before the server stream is stopped.
    static boost::shared_ptr<OV::LiveChan> Open(OV::ChanOpt* opt, int32_t stream);

    KelSdkChan(const std::string& chanId, int32_t stream, boost::shared_ptr<LoginHD> login);
    // stops the server stream if it was opened, then lets go of the login
    ~KelSdkChan();

    int32_t SetCallback(OV::FrameCallback frameCallback, OV::FrameCallback secondCallback) override;
    // The server interface's result unchanged; a second Start while the
    // stream runs keeps it and returns 0.
    int32_t Start() override;
    int32_t MakeKeyFrame() override { return 0; }

    // One block from the server, on the client library's threads.
    static void OnData(RealData* data);

private:
    void deliver(const RealData& data);

    OV::pluginkit::LiveFeed feed_;
    int32_t handle_ = -1;
    std::string chanId_;
    int32_t stream_;
    boost::shared_ptr<LoginHD> login_;
    bool playing_ = false;
};

}  // namespace sms
