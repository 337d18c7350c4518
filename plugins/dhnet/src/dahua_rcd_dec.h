#pragma once

#include <boost/shared_ptr.hpp>

#include <ov/contracts.h>

#include "dahua_play_dec.h"

namespace dahua {

// The decoder of recorded recorder streams (stream type 2): the player in
// file mode, whose refusals pace the feeder (InputData -1: offer the block
// again).
class DahuaRcdDec final : public OV::RcdPlayDec {
public:
    explicit DahuaRcdDec(boost::shared_ptr<DahuaPlayDec> dec) : dec_(dec) {}

    int32_t SetWnd(OV::WindowHandle wnd) override { return dec_->SetWnd(wnd); }
    int32_t InputData(int32_t, const uint8_t* data, int32_t len) override { return dec_->InputData(data, len); }
    boost::shared_ptr<OV::JpegData> Capture() override { return dec_->Capture(); }
    int32_t OpenSound() override { return dec_->OpenSound(); }
    int32_t CloseSound() override { return dec_->CloseSound(); }
    int32_t SetSpeed(float factor) override { return dec_->SetSpeed(factor); }
    int64_t GetPlayedTime() override { return dec_->GetPlayedTime(); }

    const DahuaPlayDec& core() const { return *dec_; }

private:
    boost::shared_ptr<DahuaPlayDec> dec_;
};

// Slot 29: a recorded-stream decoder for stream type 2; empty for any other
// type, or when the player gives no port or stream.
boost::shared_ptr<OV::RcdPlayDec> MakeRcdPlayDec(int32_t streamType);

}  // namespace dahua
