/*
 * Drives one player port for a DHAV stream. Create takes a free port, sets its open mode and opens
 * the stream with a buffer sized by that mode. The destructor undoes these steps in reverse: it
 * stops play only if SetWnd succeeded and closes the stream only if it was opened. InputData feeds
 * the player and copies each kept block into the recording that StartSave and StopSave control;
 * capture, sound, speed and played time go to the port.
 */
#include "dahua_play_dec.h"

#include <ov/pluginkit/jpeg_capture.h>
#include <ov/pluginkit/player_speed.h>

namespace dahua {
namespace {

// The player's calls for the shared speed steps.
struct DhPlaySpeed {
    static void Pause(int32_t port, bool paused) { PLAY_Pause(port, paused ? 1 : 0); }
    static void Play(int32_t port, OV::WindowHandle window) { PLAY_Play(port, window); }
    static void Fast(int32_t port) { PLAY_Fast(port); }
    static void Slow(int32_t port) { PLAY_Slow(port); }
};

}  // namespace

boost::shared_ptr<DahuaPlayDec> DahuaPlayDec::Create(int32_t streamType, uint32_t openMode) {
    int32_t port = -1;
    // Any other stream type, or no free port, gives an empty pointer before anything is taken, so
    // there is nothing to release.
    if (streamType != OV::STREAM_DAHUA || !PLAY_GetFreePort(&port)) {
        return boost::shared_ptr<DahuaPlayDec>();
    }
    // from here the decoder gives the port back, whatever fails next
    boost::shared_ptr<DahuaPlayDec> dec(new DahuaPlayDec(port, openMode));
    // Live mode gets the 1,024,000-byte buffer, file mode the 10,240,000-byte one.
    const uint32_t buffer = openMode == DHPLAY_STREAM_LIVE ? kLiveBufferBytes : kRecordedBufferBytes;
    if (!PLAY_SetStreamOpenMode(port, openMode) || !PLAY_OpenStream(port, nullptr, 0, buffer)) {
        // Returning empty drops the only reference, so the destructor releases the port;
        // streamOpen_ is still false, so the stream is not closed.
        return boost::shared_ptr<DahuaPlayDec>();
    }
    dec->streamOpen_ = true;
    return dec;
}

DahuaPlayDec::~DahuaPlayDec() {
    if (playing_) {
        PLAY_Stop(port_);
    }
    if (streamOpen_) {
        PLAY_CloseStream(port_);
    }
    PLAY_ReleasePort(port_);
}

int32_t DahuaPlayDec::SetWnd(OV::WindowHandle wnd) {
    window_ = wnd;
    // window_ is stored even when the player refuses, so a later SetSpeed still uses the latest
    // window.
    if (!PLAY_Play(port_, wnd)) {
        return -1;
    }
    playing_ = true;
    return 0;
}

int32_t DahuaPlayDec::InputData(const uint8_t* data, int32_t len) {
    if (!data || len < 0) {
        return -1;
    }
    // A refusal only counts in file mode, where the caller offers the same block again; in live
    // mode the block is recorded anyway.
    if (PLAY_InputData(port_, data, static_cast<uint32_t>(len)) != DHPLAY_TRUE && openMode_ == DHPLAY_STREAM_FILE) {
        return -1;
    }
    recording_.Write(data, static_cast<uint32_t>(len));
    return 0;
}

boost::shared_ptr<OV::JpegData> DahuaPlayDec::Capture() {
    // The port is copied into the lambda, so the capture callback needs no pointer to this object.
    const int32_t port = port_;
    return OV::pluginkit::CaptureJpeg([port](uint8_t* buffer, uint32_t bufferSize, uint32_t* jpegSize) {
        return PLAY_GetPicJPEG(port, buffer, bufferSize, jpegSize, kJpegQuality);
    });
}

int32_t DahuaPlayDec::StartSave(const char* path) {
    return recording_.Start(path);
}

int32_t DahuaPlayDec::StopSave() {
    recording_.Stop();
    return 0;
}

int32_t DahuaPlayDec::OpenSound() {
    return PLAY_PlaySound(port_) ? 0 : -1;
}

int32_t DahuaPlayDec::CloseSound() {
    return PLAY_StopSound(port_) ? 0 : -1;
}

int32_t DahuaPlayDec::SetSpeed(float factor) {
    return OV::pluginkit::SetPlayerSpeed<DhPlaySpeed>(port_, window_, factor);
}

int64_t DahuaPlayDec::GetPlayedTime() {
    return static_cast<int64_t>(static_cast<uint64_t>(PLAY_GetPlayedTime(port_)));
}

}  // namespace dahua
