#pragma once

#include <cstdint>

#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>

#include <ov/contracts.h>
#include <ov/pluginkit/frame_clock.h>
#include <ov/pluginkit/live_feed.h>

#include <mpegps/mpeg2_demux.h>

#include "login_hd.h"
#include "pts_check.h"

namespace hik {

// A live stream of one recorder channel: main or sub stream, passed through in
// the vendor's format (kinds 5 and 4) or demultiplexed to H.264 frames (kind 1).
// Delivery keeps the live channel's promises through a LiveFeed; the handle
// comes from LiveFeed::Handle, whose release closes the feed before the
// vendor play is stopped.
class HikLiveChan final : public OV::LiveChan, boost::noncopyable {
public:
    HikLiveChan(boost::shared_ptr<LoginHD> login, int32_t channel, int32_t streamType, bool passThrough);
    ~HikLiveChan();

    int32_t SetCallback(OV::FrameCallback onFrame, OV::FrameCallback second) override;
    // A second Start while playing keeps the running play and returns 0.
    int32_t Start() override;
    int32_t MakeKeyFrame() override;

    int32_t PlayHandle() const { return handle_; }
    OV::pluginkit::LiveFeed& feed() { return feed_; }

private:
    static void OnPassThroughData(int32_t handle, uint32_t dataType, uint8_t* data, uint32_t size, void* user);
    static void OnDemuxData(int32_t handle, uint32_t dataType, uint8_t* data, uint32_t size, void* user);

    OV::pluginkit::LiveFeed feed_;
    boost::shared_ptr<LoginHD> login_;
    int32_t channel_;
    int32_t handle_;
    boost::shared_ptr<CMpeg2Demux> demux_;
    PtsCheck pts_;  // the vendor thread's only
    int32_t streamType_;
    uint8_t passThrough_;
};

// Slot operations: the channel of opt on the login its texts name, or empty
// when the login failed without a vendor error code.
boost::shared_ptr<OV::LiveChan> MakeLiveChan(OV::ChanOpt* opt, int32_t streamType, bool passThrough);

// Milliseconds since local midnight, the stamp of each block handed on.
using OV::pluginkit::TimeOfDayMs;

}  // namespace hik
