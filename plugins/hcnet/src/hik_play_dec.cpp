/*
 * Wraps one PlayCtrl port that decodes a recorder stream into a window and can record the raw
 * bytes meanwhile. Create takes a port and sets its open mode, but the stream itself opens lazily
 * inside InputData, on the first chunk of header size. From then on, chunks go to PlayCtrl and to
 * the recording. The destructor closes the stream only if it was opened, and then frees the port.
 * Capture, sound and speed pass straight through to the port.
 */
#include "hik_play_dec.h"

#include <ov/pluginkit/player_speed.h>

#include "jpeg_data_imp.h"

namespace hik {
namespace {

// PlayCtrl's calls for the shared speed steps.
struct PlayM4Speed {
    // Pause passes the flag as PlayCtrl's 1 or 0; the others forward unchanged.
    static void Pause(int32_t port, bool paused) { PlayM4_Pause(port, paused ? 1 : 0); }
    static void Play(int32_t port, OV::WindowHandle window) { PlayM4_Play(port, window); }
    static void Fast(int32_t port) { PlayM4_Fast(port); }
    static void Slow(int32_t port) { PlayM4_Slow(port); }
};

}  // namespace

boost::shared_ptr<HikPlayDec> HikPlayDec::Create(int32_t streamType, uint32_t openMode) {
    int32_t port = -1;
    // Any other stream type returns empty before a port is taken, so nothing needs freeing.
    if (streamType != OV::STREAM_HIK || !PlayM4_GetPort(&port)) {
        return boost::shared_ptr<HikPlayDec>();
    }
    // The decoder exists before the mode is set, so a refused mode frees the port through the
    // destructor when `dec` goes out of scope; open_ is still false then, so no stop or close is
    // attempted.
    boost::shared_ptr<HikPlayDec> dec(new HikPlayDec(port, openMode));
    if (!PlayM4_SetStreamOpenMode(port, openMode)) {
        return boost::shared_ptr<HikPlayDec>();
    }
    return dec;
}

HikPlayDec::HikPlayDec(int32_t port, uint32_t openMode) : port_(port), openMode_(openMode) {}

HikPlayDec::~HikPlayDec() {
    // open_ is set only by open(), so a decoder that never saw a header-sized chunk skips stop and
    // close.
    if (open_) {
        PlayM4_StopSoundShare(port_);
        PlayM4_Stop(port_);
        PlayM4_CloseStream(port_);
    }
    if (port_ != -1) {
        PlayM4_FreePort(port_);
    }
}

int32_t HikPlayDec::SetWnd(OV::WindowHandle wnd) {
    window_ = wnd;
    return 0;
}

int32_t HikPlayDec::InputData(const uint8_t* data, int32_t len) {
    if (!data || len < 0) {
        return -1;
    }
    if (!open_) {
        // Before the stream opens, a chunk of any other length returns 0 and is neither decoded
        // nor recorded.
        return len == PLAYM4_HEADER_SIZE ? open(data) : 0;
    }
    // Only file mode reports a refusal, so its feeder offers the block again; in live mode a
    // refused block still goes to the recording.
    if (PlayM4_InputData(port_, data, static_cast<uint32_t>(len)) != PLAYM4_TRUE && openMode_ == PLAYM4_STREAM_FILE) {
        return -1;
    }
    recording_.Write(data, static_cast<uint32_t>(len));
    return 0;
}

int32_t HikPlayDec::open(const uint8_t* chunk) {
    // The chunk is tried first as a header; only PLAYM4_HEADER_ERROR leads to a second open
    // without one. Any other failure returns -1 with open_ still false, so the next header-sized
    // chunk tries again.
    const bool withHeader = PlayM4_OpenStream(port_, chunk, PLAYM4_HEADER_SIZE, kStreamBufferBytes);
    if (!withHeader && (PlayM4_GetLastError(port_) != PLAYM4_HEADER_ERROR ||
                        !PlayM4_OpenStream(port_, nullptr, 0, kStreamBufferBytes))) {
        return -1;
    }
    open_ = true;
    // Plays into whatever window SetWnd stored before this point.
    PlayM4_Play(port_, window_);
    if (withHeader) {
        // The recording keeps the header so a saved file starts with it.
        recording_.Header(chunk, PLAYM4_HEADER_SIZE);
        return 0;
    }
    // not a header: the first bytes of the stream itself. A refusal now has
    // nothing buffered to blame, and the feeder may not offer the chunk again.
    if (PlayM4_InputData(port_, chunk, PLAYM4_HEADER_SIZE) == PLAYM4_TRUE) {
        recording_.Write(chunk, PLAYM4_HEADER_SIZE);
    }
    return 0;
}

boost::shared_ptr<OV::JpegData> HikPlayDec::Capture() {
    return CaptureJpeg(port_);
}

int32_t HikPlayDec::StartSave(const char* path) {
    return recording_.Start(path);
}

int32_t HikPlayDec::StopSave() {
    recording_.Stop();
    return 0;
}

int32_t HikPlayDec::OpenSound() {
    return PlayM4_PlaySoundShare(port_) ? 0 : -1;
}

int32_t HikPlayDec::CloseSound() {
    return PlayM4_StopSoundShare(port_) ? 0 : -1;
}

int32_t HikPlayDec::SetSpeed(float factor) {
    return OV::pluginkit::SetPlayerSpeed<PlayM4Speed>(port_, window_, factor);
}

int64_t HikPlayDec::GetPlayedTime() {
    return static_cast<int64_t>(static_cast<uint64_t>(PlayM4_GetPlayedTimeEx(port_)));
}

}  // namespace hik
