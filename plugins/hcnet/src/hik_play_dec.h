#pragma once

#include <atomic>
#include <cstdint>

#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>

#include <playctrl/play_m4.h>

#include <ov/contracts.h>
#include <ov/pluginkit/stream_recording.h>

namespace hik {

// One PlayCtrl port decoding a recorder stream into a window: the core of the
// live and the recorded-stream decoder. The stream opens with its 40-byte
// header; the raw stream can be recorded to a file meanwhile, header first.
//
// InputData runs on the thread that delivers the stream, StartSave and
// StopSave on the host's; the recording keeps the file and the header under
// its own lock, and only the stream's thread opens the stream. Capture, sound
// and speed go straight to PlayCtrl.
class HikPlayDec : boost::noncopyable {
public:
    // The stream buffer PlayCtrl is given: the bound of what a recorded feeder
    // can queue ahead of the picture shown.
    static const uint32_t kStreamBufferBytes = 20971520;

    // A port in `openMode` (PLAYM4_STREAM_LIVE or PLAYM4_STREAM_FILE) for a
    // stream of `streamType`; empty for any type but the recorder's own
    // (another plug-in may decode it), or when PlayCtrl has no port or
    // refuses the mode.
    static boost::shared_ptr<HikPlayDec> Create(int32_t streamType, uint32_t openMode);
    ~HikPlayDec();

    int32_t SetWnd(OV::WindowHandle wnd);
    // Before the stream opens only a 40-byte chunk is taken, as its header;
    // other chunks are dropped (0). A 40-byte chunk PlayCtrl does not accept as
    // a header (a feeder that joined a stream late) opens the stream without
    // one and goes in as data, so the stream goes on instead of being refused
    // for ever. Once open: -1 when a recorded stream's player cannot take the
    // bytes now (offer them again later); a live stream's refusals are
    // dropped. -1 for a null or negative block.
    int32_t InputData(const uint8_t* data, int32_t len);
    boost::shared_ptr<OV::JpegData> Capture();
    int32_t StartSave(const char* path);
    int32_t StopSave();
    int32_t OpenSound();
    int32_t CloseSound();
    int32_t SetSpeed(float factor);
    int64_t GetPlayedTime();

    int32_t Port() const { return port_; }

private:
    HikPlayDec(int32_t port, uint32_t openMode);
    int32_t open(const uint8_t* chunk);

    std::atomic<OV::WindowHandle> window_{0};
    const int32_t port_;
    bool open_ = false;
    // holds the header the stream opened with, if it opened with one
    OV::pluginkit::StreamRecording recording_;
    const uint32_t openMode_;
};

}  // namespace hik
