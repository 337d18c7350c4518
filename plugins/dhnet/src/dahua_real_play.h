#pragma once

#include <cstdint>

#include <boost/shared_ptr.hpp>

#include <ov/videodevsdk.h>

#include "login_hd.h"

namespace dahua {

// One live play drawn into a window by the vendor; releasing it stops the play.
class RealPlayHD {
public:
    RealPlayHD(int32_t handle, boost::shared_ptr<LoginHD> login, int32_t channel);
    ~RealPlayHD();
    RealPlayHD(const RealPlayHD&) = delete;
    RealPlayHD& operator=(const RealPlayHD&) = delete;

    int32_t Ptz(OvSmsPtzOpt* opt);
    int32_t Capture(OvSmsCaptureOpt* opt);
    int32_t SaveRealData(OvSmsSaveRealDataOpt* opt);
    int32_t StopSaveRealData();
    int32_t PlaySound();
    int32_t StopSound();

private:
    int32_t handle_;
    boost::shared_ptr<LoginHD> login_;
    int32_t channel_;
};

// The vendor's PTZ code of a command; false for a command without one.
bool VendorPtzCode(int32_t command, uint32_t& code);

// Slot 9: plays the option's channel into its window and fills the record.
int32_t RealPlay(OvSmsRealPlayOpt* opt, RealChan& record);

}  // namespace dahua
