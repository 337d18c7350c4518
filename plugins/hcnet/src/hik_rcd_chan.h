#pragma once

#include <cstdint>

#include <boost/shared_ptr.hpp>

#include <ov/contracts.h>
#include <ov/pluginkit/paused_feed.h>

#include "login_hd.h"

namespace hik {

// The RcdChan of GetRcdChan: a recorder playback of a time range, silent until
// Start, whose stream goes to the host's callback on the vendor's thread.
class HikRcdChan final : public OV::RcdChan {
public:
    HikRcdChan(boost::shared_ptr<LoginHD> login, int32_t handle);
    // Lets a paused vendor thread go before stopping the playback, which
    // returns once the vendor's last callback has returned.
    ~HikRcdChan();
    HikRcdChan(const HikRcdChan&) = delete;
    HikRcdChan& operator=(const HikRcdChan&) = delete;

    int32_t SetCallback(OV::FrameCallback onFrame) override;
    // A second Start while playing keeps the running playback and returns 0.
    int32_t Start() override;
    void Pause() override;
    void Resume() override;

private:
    static void OnData(int32_t handle, uint32_t dataType, uint8_t* data, uint32_t size, void* user);

    boost::shared_ptr<LoginHD> login_;
    const int32_t handle_;
    bool started_ = false;
    OV::pluginkit::PausedFeed feed_;
};

// Slot 7: a record channel of the option's channel and time range, or empty
// when the login or the playback was refused without an error code.
boost::shared_ptr<OV::RcdChan> MakeRcdChan(OV::RcdChanOpt* opt);

// The playback record of a time range on a channel, drawn into `window` (0:
// none).
HcPlayCond PlayCondition(int32_t channel, const OV::DevTime& begin, const OV::DevTime& end, uintptr_t window);

}  // namespace hik
