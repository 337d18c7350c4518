#pragma once

#include <cstdint>

#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>

#include <ov/videodevsdk.h>

#include "login_hd.h"

namespace hik {

// A live play that the vendor library draws into a window itself. The last
// holder's release stops it (and may end the login).
class RealPlayHD : boost::noncopyable {
public:
    RealPlayHD(int32_t handle, boost::shared_ptr<LoginHD> login) : handle_(handle), login_(std::move(login)) {}
    ~RealPlayHD();

    int32_t handle() const { return handle_; }

    int32_t Ptz(OvSmsPtzOpt* opt);
    int32_t Capture(OvSmsCaptureOpt* opt);
    int32_t SaveRealData(OvSmsSaveRealDataOpt* opt);
    int32_t StopSaveRealData();
    int32_t PlaySound();
    int32_t StopSound();

private:
    int32_t handle_;
    boost::shared_ptr<LoginHD> login_;
};

// The vendor command of a RealChan Ptz command with speed (0 to 8, 11, 12),
// or false for one that is not steered with speed.
bool VendorSpeedPtzCommand(int32_t command, uint32_t& vendorCommand);

// Slot 9: 0 with the members of `chan` filled; -2002 without a login; -2003
// when the vendor refused the play without an error code (with one it throws).
int32_t RealPlay(OvSmsRealPlayOpt* opt, RealChan& chan);

}  // namespace hik
