#pragma once

#include <boost/shared_ptr.hpp>

#include <ov/contracts.h>

#include "hik_play_dec.h"

namespace hik {

// The live decoder of recorder streams (stream type 1): PlayCtrl in live mode,
// where a block the player drops is simply lost.
class HikLivePlayDec final : public OV::LivePlayDec {
public:
    explicit HikLivePlayDec(boost::shared_ptr<HikPlayDec> dec) : dec_(dec) {}

    int32_t SetWnd(OV::WindowHandle wnd) override { return dec_->SetWnd(wnd); }
    // The stream type chose the decoder and is not read again.
    int32_t InputData(int32_t, const uint8_t* data, int32_t len) override { return dec_->InputData(data, len); }
    boost::shared_ptr<OV::JpegData> Capture() override { return dec_->Capture(); }
    int32_t StartSave(const char* path) override { return dec_->StartSave(path); }
    int32_t StopSave() override { return dec_->StopSave(); }
    int32_t OpenSound() override { return dec_->OpenSound(); }
    int32_t CloseSound() override { return dec_->CloseSound(); }

    const HikPlayDec& core() const { return *dec_; }

private:
    boost::shared_ptr<HikPlayDec> dec_;
};

// Slot 30: a live decoder for stream type 1; empty for any other type, or
// when PlayCtrl gives no port.
boost::shared_ptr<OV::LivePlayDec> MakeLivePlayDec(int32_t streamType);

}  // namespace hik
