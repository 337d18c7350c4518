#pragma once

#include <cstdint>

#include <boost/shared_ptr.hpp>

#include <dhnetsdk/dhnet_sdk.h>

#include <ov/contracts.h>
#include <ov/pluginkit/paused_feed.h>

#include "login_hd.h"

namespace dahua {

// The RcdChan of GetRcdChan: a recorder playback of a time range, made only at
// Start, whose stream goes to the host's callback on the vendor's thread.
class DahuaRcdChan final : public OV::RcdChan {
public:
    DahuaRcdChan(boost::shared_ptr<LoginHD> login, int32_t channel, const OV::DevTime& begin, const OV::DevTime& end);
    // Lets a paused vendor thread go before stopping the playback, which
    // returns once the vendor's last callback has returned.
    ~DahuaRcdChan();
    DahuaRcdChan(const DahuaRcdChan&) = delete;
    DahuaRcdChan& operator=(const DahuaRcdChan&) = delete;

    int32_t SetCallback(OV::FrameCallback onFrame) override;
    // A second Start while playing keeps the running playback and returns 0.
    int32_t Start() override;
    void Pause() override;
    void Resume() override;

private:
    static int32_t OnData(int32_t handle, uint32_t dataType, uint8_t* data, uint32_t size, void* user);
    static void OnProgress(int32_t handle, uint32_t total, uint32_t done, void* user);

    int32_t handle_ = 0;
    boost::shared_ptr<LoginHD> login_;
    OV::pluginkit::PausedFeed feed_;
    const int32_t channel_;
    const DhTime begin_;
    const DhTime end_;
};

// Slot 7: a record channel of the option's channel and time range, or empty
// when the login was refused without an error code or the channel text names
// no channel.
boost::shared_ptr<OV::RcdChan> MakeRcdChan(OV::RcdChanOpt* opt);

}  // namespace dahua
