#pragma once

#include <cstdint>

#include <boost/shared_ptr.hpp>

#include <ov/contracts.h>

namespace OV {
namespace pluginkit {

// The device-layer faces of a make's player-port decoder (PlayDec: SetWnd,
// InputData, Capture, StartSave, StopSave, OpenSound, CloseSound, SetSpeed,
// GetPlayedTime). The stream type chose the decoder and is not read again.

// The live face: a player in live mode, where a block the player drops is
// simply lost.
template <class PlayDec>
class LivePlayDecOver final : public OV::LivePlayDec {
public:
    explicit LivePlayDecOver(boost::shared_ptr<PlayDec> dec) : dec_(dec) {}

    int32_t SetWnd(OV::WindowHandle wnd) override { return dec_->SetWnd(wnd); }
    int32_t InputData(int32_t, const uint8_t* data, int32_t len) override { return dec_->InputData(data, len); }
    boost::shared_ptr<OV::JpegData> Capture() override { return dec_->Capture(); }
    int32_t StartSave(const char* path) override { return dec_->StartSave(path); }
    int32_t StopSave() override { return dec_->StopSave(); }
    int32_t OpenSound() override { return dec_->OpenSound(); }
    int32_t CloseSound() override { return dec_->CloseSound(); }

    const PlayDec& core() const { return *dec_; }

private:
    boost::shared_ptr<PlayDec> dec_;
};

// The recorded-stream face: a player in file mode, whose refusals pace the
// feeder (InputData -1: offer the block again).
template <class PlayDec>
class RcdPlayDecOver final : public OV::RcdPlayDec {
public:
    explicit RcdPlayDecOver(boost::shared_ptr<PlayDec> dec) : dec_(dec) {}

    int32_t SetWnd(OV::WindowHandle wnd) override { return dec_->SetWnd(wnd); }
    int32_t InputData(int32_t, const uint8_t* data, int32_t len) override { return dec_->InputData(data, len); }
    boost::shared_ptr<OV::JpegData> Capture() override { return dec_->Capture(); }
    int32_t OpenSound() override { return dec_->OpenSound(); }
    int32_t CloseSound() override { return dec_->CloseSound(); }
    int32_t SetSpeed(float factor) override { return dec_->SetSpeed(factor); }
    int64_t GetPlayedTime() override { return dec_->GetPlayedTime(); }

    const PlayDec& core() const { return *dec_; }

private:
    boost::shared_ptr<PlayDec> dec_;
};

}  // namespace pluginkit
}  // namespace OV
