#include "hik_play_dec.h"

#include <cmath>
#include <cstring>

#include "jpeg_data_imp.h"

namespace hik {

boost::shared_ptr<HikPlayDec> HikPlayDec::Create(int32_t streamType, uint32_t openMode) {
    int32_t port = -1;
    if (streamType != OV::STREAM_HIK || !PlayM4_GetPort(&port)) {
        return boost::shared_ptr<HikPlayDec>();
    }
    boost::shared_ptr<HikPlayDec> dec(new HikPlayDec(port, openMode));
    if (!PlayM4_SetStreamOpenMode(port, openMode)) {
        return boost::shared_ptr<HikPlayDec>();
    }
    return dec;
}

HikPlayDec::HikPlayDec(int32_t port, uint32_t openMode) : port_(port), openMode_(openMode) {}

HikPlayDec::~HikPlayDec() {
    if (open_) {
        PlayM4_StopSoundShare(port_);
        PlayM4_Stop(port_);
        PlayM4_CloseStream(port_);
    }
    if (port_ != -1) {
        PlayM4_FreePort(port_);
    }
    if (file_) {
        std::fclose(file_);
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
        return len == PLAYM4_HEADER_SIZE ? open(data) : 0;
    }
    if (PlayM4_InputData(port_, data, static_cast<uint32_t>(len)) != PLAYM4_TRUE && openMode_ == PLAYM4_STREAM_FILE) {
        return -1;
    }
    record(data, static_cast<uint32_t>(len));
    return 0;
}

int32_t HikPlayDec::open(const uint8_t* chunk) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (PlayM4_OpenStream(port_, chunk, PLAYM4_HEADER_SIZE, kStreamBufferBytes)) {
        std::memcpy(header_, chunk, PLAYM4_HEADER_SIZE);
        haveHeader_ = true;
    } else if (PlayM4_GetLastError(port_) != PLAYM4_HEADER_ERROR ||
               !PlayM4_OpenStream(port_, nullptr, 0, kStreamBufferBytes)) {
        return -1;
    }
    open_ = true;
    PlayM4_Play(port_, window_);
    if (haveHeader_) {
        if (file_) {
            std::fwrite(header_, 1, PLAYM4_HEADER_SIZE, file_);
        }
        return 0;
    }
    // not a header: the first bytes of the stream itself. A refusal now has
    // nothing buffered to blame, and the feeder may not offer the chunk again.
    if (PlayM4_InputData(port_, chunk, PLAYM4_HEADER_SIZE) == PLAYM4_TRUE && file_) {
        std::fwrite(chunk, 1, PLAYM4_HEADER_SIZE, file_);
    }
    return 0;
}

void HikPlayDec::record(const uint8_t* data, uint32_t len) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_) {
        std::fwrite(data, 1, len, file_);
    }
}

boost::shared_ptr<OV::JpegData> HikPlayDec::Capture() {
    return CaptureJpeg(port_);
}

int32_t HikPlayDec::StartSave(const char* path) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_) {
        return 0;
    }
    file_ = path ? std::fopen(path, "wb") : nullptr;
    if (!file_) {
        return -1;
    }
    // the header alone makes the saved file playable, so it goes before any data
    if (open_ && haveHeader_) {
        std::fwrite(header_, 1, PLAYM4_HEADER_SIZE, file_);
    }
    return 0;
}

int32_t HikPlayDec::StopSave() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    return 0;
}

int32_t HikPlayDec::OpenSound() {
    return PlayM4_PlaySoundShare(port_) ? 0 : -1;
}

int32_t HikPlayDec::CloseSound() {
    return PlayM4_StopSoundShare(port_) ? 0 : -1;
}

int32_t HikPlayDec::SetSpeed(float factor) {
    // Play returns the player to normal speed, so each setting starts there
    // and counts its steps from it; the decoder keeps no speed of its own.
    if (factor <= 0.0625f) {
        PlayM4_Pause(port_, 1);
        return 0;
    }
    int steps = 0;  // negative: slower
    if (factor <= 0.125f) {
        steps = -3;
    } else if (factor <= 0.25f) {
        steps = -2;
    } else if (factor <= 0.5f) {
        steps = -1;
    } else if (factor < 2.0f) {
        steps = 0;
    } else if (factor < 4.0f) {
        steps = 1;
    } else if (factor < 8.0f) {
        steps = 2;
    } else if (factor >= 8.0f) {
        steps = 3;
    } else {
        return 0;  // not a number: nothing changes
    }
    PlayM4_Pause(port_, 0);
    PlayM4_Play(port_, window_);
    for (int i = 0; i < steps; ++i) {
        PlayM4_Fast(port_);
    }
    for (int i = 0; i > steps; --i) {
        PlayM4_Slow(port_);
    }
    return 0;
}

int64_t HikPlayDec::GetPlayedTime() {
    return static_cast<int64_t>(static_cast<uint64_t>(PlayM4_GetPlayedTimeEx(port_)));
}

}  // namespace hik
