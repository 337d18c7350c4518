#pragma once

#include <cstdint>

#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>

#include <ov/contracts.h>

#include "login_hd.h"

namespace hik {

// The vendor command of a PtzCommand, or false for a command outside the
// head's table.
bool VendorPtzCommand(int32_t command, uint32_t& vendorCommand);

// Steers the head of one recorder channel through the channel's login.
class HikPtzChan final : public OV::PtzChan, boost::noncopyable {
public:
    HikPtzChan(boost::shared_ptr<LoginHD> login, int32_t channel) : login_(std::move(login)), channel_(channel) {}

    // 0 on success; -1 for a command outside the table (no vendor call) or a
    // vendor failure without an error code; throws ovnexception(-1) with it.
    int32_t Control(OV::PtzAction* action) override;

private:
    boost::shared_ptr<LoginHD> login_;
    int32_t channel_;
};

// Slot 4: empty when the login failed without an error code or the channel
// text is not a channel number.
boost::shared_ptr<OV::PtzChan> MakePtzChan(OV::ChanOpt* opt);

}  // namespace hik
