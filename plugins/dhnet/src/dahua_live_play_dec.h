#pragma once

#include <boost/shared_ptr.hpp>

#include <ov/contracts.h>

#include "dahua_play_dec.h"

namespace dahua {

// The live decoder of recorder streams (stream type 2): the player in live
// mode, where a block the player drops is simply lost.
class DahuaLivePlayDec final : public OV::LivePlayDec {
public:
    explicit DahuaLivePlayDec(boost::shared_ptr<DahuaPlayDec> dec) : dec_(dec) {}

    int32_t SetWnd(OV::WindowHandle wnd) override { return dec_->SetWnd(wnd); }
    // The stream type chose the decoder and is not read again.
    int32_t InputData(int32_t, const uint8_t* data, int32_t len) override { return dec_->InputData(data, len); }
    boost::shared_ptr<OV::JpegData> Capture() override { return dec_->Capture(); }
    int32_t StartSave(const char* path) override { return dec_->StartSave(path); }
    int32_t StopSave() override { return dec_->StopSave(); }
    int32_t OpenSound() override { return dec_->OpenSound(); }
    int32_t CloseSound() override { return dec_->CloseSound(); }

    const DahuaPlayDec& core() const { return *dec_; }

private:
    boost::shared_ptr<DahuaPlayDec> dec_;
};

// Slot 30: a live decoder for stream type 2; empty for any other type, or
// when the player gives no port or stream.
boost::shared_ptr<OV::LivePlayDec> MakeLivePlayDec(int32_t streamType);

}  // namespace dahua
