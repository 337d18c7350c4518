#pragma once

#include <cstdint>

#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>

#include <ov/contracts.h>
#include <ov/pluginkit/frame_clock.h>
#include <ov/pluginkit/live_feed.h>

#include <dhanalyzer/stream_analyzer.h>

#include "analyzer_clock.h"
#include "login_hd.h"

namespace dahua {

// A live stream of one recorder channel: main (stream type 0) or sub stream
// (3), passed through in the vendor's framing (kind 4) or cut by the stream
// analyzer into H.264 frames (kind 1). Delivery keeps the live channel's
// promises through a LiveFeed; the handle comes from LiveFeed::Handle, whose
// release closes the feed before the vendor play is stopped.
class DahuaLiveChan final : public OV::LiveChan, boost::noncopyable {
public:
    // login may be empty (a login refused without an error code): Start then fails.
    DahuaLiveChan(boost::shared_ptr<LoginHD> login, int32_t channel, int32_t streamType, bool passThrough);
    ~DahuaLiveChan();

    int32_t SetCallback(OV::FrameCallback onFrame, OV::FrameCallback second) override;
    // -1 without a vendor call when the login is empty; a second Start while
    // playing keeps the running play and returns 0.
    int32_t Start() override;
    int32_t MakeKeyFrame() override;

    int32_t PlayHandle() const { return handle_; }
    OV::pluginkit::LiveFeed& feed() { return feed_; }

private:
    static void OnPassThroughData(int32_t handle, uint32_t dataType, uint8_t* data, uint32_t size, int32_t param,
                                  void* user);
    static void OnAnalyzerData(int32_t handle, uint32_t dataType, uint8_t* data, uint32_t size, int32_t param,
                               void* user);
    int32_t StartPlay();

    OV::pluginkit::LiveFeed feed_;
    int32_t channel_;
    int32_t handle_;
    SaHandle analyzer_;
    AnalyzerClock clock_;  // the vendor thread's only
    boost::shared_ptr<LoginHD> login_;
    int32_t streamType_;
    uint8_t passThrough_;
};

// Slot operations: the channel of opt on the login its texts name (created
// even when the login is empty), or empty when the channel text is not a
// decimal channel number.
boost::shared_ptr<OV::LiveChan> MakeLiveChan(OV::ChanOpt* opt, int32_t streamType, bool passThrough);

// Milliseconds since local midnight, the stamp of each block handed on.
using OV::pluginkit::TimeOfDayMs;

}  // namespace dahua
