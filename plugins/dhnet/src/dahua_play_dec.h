#pragma once

#include <atomic>
#include <cstdint>

#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>

#include <dhplay/dhplay.h>

#include <ov/contracts.h>
#include <ov/pluginkit/stream_recording.h>

namespace dahua {

// One player port decoding a recorder stream (DHAV frames) into a window: the
// core of the live and the recorded-stream decoder. The stream needs no
// header, so the port's stream is open from creation; the raw stream can be
// recorded to a file meanwhile.
//
// InputData runs on the thread that delivers the stream, StartSave and
// StopSave on the host's; the recording keeps its file under its own lock.
// Capture, sound and speed go straight to the player.
class DahuaPlayDec : boost::noncopyable {
public:
    // The stream buffers the player is given: the bound of what a feeder can
    // queue ahead of the picture shown.
    static const uint32_t kLiveBufferBytes = 1024000;
    static const uint32_t kRecordedBufferBytes = 10240000;
    // What the player's JPEG capture is asked for.
    static const int32_t kJpegQuality = 50;

    // A port in `openMode` (DHPLAY_STREAM_LIVE or DHPLAY_STREAM_FILE) with its
    // stream open, for a stream of `streamType`; empty for any type but the
    // recorder's own (another plug-in may decode it), or when the player has
    // no port or refuses the mode or the stream.
    static boost::shared_ptr<DahuaPlayDec> Create(int32_t streamType, uint32_t openMode);
    ~DahuaPlayDec();

    // Stores the window and plays into it: 0, or -1 when the player refuses.
    int32_t SetWnd(OV::WindowHandle wnd);
    // -1 when a recorded stream's player cannot take the bytes now (offer
    // them again later; nothing is recorded); a live stream's refusals are
    // dropped and the bytes still recorded. -1 for a null or negative block.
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
    DahuaPlayDec(int32_t port, uint32_t openMode) : port_(port), openMode_(openMode) {}

    const int32_t port_;
    bool streamOpen_ = false;
    std::atomic<bool> playing_{false};
    std::atomic<OV::WindowHandle> window_{0};
    // the stream is whole frames with their own headers: the file needs no header of its own
    OV::pluginkit::StreamRecording recording_;
    const uint32_t openMode_;
};

}  // namespace dahua
