#include "dahua_play_dec.h"

#include "jpeg_data_imp.h"

namespace dahua {

boost::shared_ptr<DahuaPlayDec> DahuaPlayDec::Create(int32_t streamType, uint32_t openMode) {
    int32_t port = -1;
    if (streamType != OV::STREAM_DAHUA || !PLAY_GetFreePort(&port)) {
        return boost::shared_ptr<DahuaPlayDec>();
    }
    // from here the decoder gives the port back, whatever fails next
    boost::shared_ptr<DahuaPlayDec> dec(new DahuaPlayDec(port, openMode));
    const uint32_t buffer = openMode == DHPLAY_STREAM_LIVE ? kLiveBufferBytes : kRecordedBufferBytes;
    if (!PLAY_SetStreamOpenMode(port, openMode) || !PLAY_OpenStream(port, nullptr, 0, buffer)) {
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
    if (file_) {
        std::fclose(file_);
    }
}

int32_t DahuaPlayDec::SetWnd(OV::WindowHandle wnd) {
    window_ = wnd;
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
    if (PLAY_InputData(port_, data, static_cast<uint32_t>(len)) != DHPLAY_TRUE && openMode_ == DHPLAY_STREAM_FILE) {
        return -1;
    }
    record(data, static_cast<uint32_t>(len));
    return 0;
}

void DahuaPlayDec::record(const uint8_t* data, uint32_t len) {
    std::lock_guard<std::mutex> lock(recordMutex_);
    if (file_) {
        std::fwrite(data, 1, len, file_);
    }
}

boost::shared_ptr<OV::JpegData> DahuaPlayDec::Capture() {
    return CaptureJpeg(port_, kJpegQuality);
}

int32_t DahuaPlayDec::StartSave(const char* path) {
    std::lock_guard<std::mutex> lock(recordMutex_);
    if (file_) {
        return 0;
    }
    // the stream is whole frames with their own headers: the file needs no header of its own
    file_ = path ? std::fopen(path, "wb") : nullptr;
    return file_ ? 0 : -1;
}

int32_t DahuaPlayDec::StopSave() {
    std::lock_guard<std::mutex> lock(recordMutex_);
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    return 0;
}

int32_t DahuaPlayDec::OpenSound() {
    return PLAY_PlaySound(port_) ? 0 : -1;
}

int32_t DahuaPlayDec::CloseSound() {
    return PLAY_StopSound(port_) ? 0 : -1;
}

int32_t DahuaPlayDec::SetSpeed(float factor) {
    // Play returns the player to normal speed, so each setting starts there
    // and counts its steps from it; the decoder keeps no speed of its own.
    if (factor <= 0.0625f) {
        PLAY_Pause(port_, 1);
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
    PLAY_Pause(port_, 0);
    PLAY_Play(port_, window_);
    for (int i = 0; i < steps; ++i) {
        PLAY_Fast(port_);
    }
    for (int i = 0; i > steps; --i) {
        PLAY_Slow(port_);
    }
    return 0;
}

int64_t DahuaPlayDec::GetPlayedTime() {
    return static_cast<int64_t>(static_cast<uint64_t>(PLAY_GetPlayedTime(port_)));
}

}  // namespace dahua
