#pragma once

#include <boost/shared_ptr.hpp>

#include <ov/contracts.h>

#include "hik_play_dec.h"

namespace hik {

// The decoder of recorded recorder streams (stream type 1): PlayCtrl in file
// mode, whose refusals pace the feeder (InputData -1: offer the block again).
class HikRcdDec final : public OV::RcdPlayDec {
public:
    explicit HikRcdDec(boost::shared_ptr<HikPlayDec> dec) : dec_(dec) {}

    int32_t SetWnd(OV::WindowHandle wnd) override { return dec_->SetWnd(wnd); }
    int32_t InputData(int32_t, const uint8_t* data, int32_t len) override { return dec_->InputData(data, len); }
    boost::shared_ptr<OV::JpegData> Capture() override { return dec_->Capture(); }
    int32_t OpenSound() override { return dec_->OpenSound(); }
    int32_t CloseSound() override { return dec_->CloseSound(); }
    int32_t SetSpeed(float factor) override { return dec_->SetSpeed(factor); }
    int64_t GetPlayedTime() override { return dec_->GetPlayedTime(); }

    const HikPlayDec& core() const { return *dec_; }

private:
    boost::shared_ptr<HikPlayDec> dec_;
};

// Slot 29: a recorded-stream decoder for stream type 1; empty for any other
// type, or when PlayCtrl gives no port.
boost::shared_ptr<OV::RcdPlayDec> MakeRcdPlayDec(int32_t streamType);

}  // namespace hik
