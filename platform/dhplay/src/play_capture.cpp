// Pictures and sound of a port.
#include <dhplay/dhplay.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <ov/avc/jpeg_buf.h>
#include <ov/vendorsim/journal.h>

#include "port_call.h"

using dhplaysim::orError;
using dhplaysim::Port;
using dhplaysim::portCall;

extern "C" {

DHPLAY_API int32_t PLAY_GetPicJPEG(int32_t port, uint8_t* buffer, uint32_t bufferSize, uint32_t* jpegLength,
                                   int32_t quality) {
    const std::string args = std::to_string(bufferSize) + ", " + std::to_string(quality);
    return portCall("PLAY_GetPicJPEG", port, args, [&](Port& p) {
        if (jpegLength == nullptr || quality < 1 || quality > 100) {
            return uint32_t(DHPLAY_PARA_OVER);
        }
        ovplay::JpegPicture jpeg;
        if (!p.player.captureJpeg(&jpeg, quality)) {
            return uint32_t(DHPLAY_NO_PICTURE);
        }
        *jpegLength = static_cast<uint32_t>(jpeg.bytes.size());
        if (buffer == nullptr || bufferSize < jpeg.bytes.size()) {
            return uint32_t(DHPLAY_BUF_TOO_SMALL);
        }
        std::memcpy(buffer, jpeg.bytes.data(), jpeg.bytes.size());
        return uint32_t(DHPLAY_NOERROR);
    });
}

DHPLAY_API int32_t PLAY_CatchPicEx(int32_t port, const char* path, int32_t format) {
    const std::string args = vendorsim::quoted(path) + ", " + std::to_string(format);
    return portCall("PLAY_CatchPicEx", port, args, [&](Port& p) {
        if (path == nullptr) {
            return uint32_t(DHPLAY_PARA_OVER);
        }
        if (format != DHPLAY_PICTURE_JPEG) {
            return uint32_t(DHPLAY_NOT_SUPPORT);
        }
        ovplay::JpegPicture jpeg;
        if (!p.player.captureJpeg(&jpeg, AVC::kJpegQuality)) {
            return uint32_t(DHPLAY_NO_PICTURE);
        }
        std::FILE* out = std::fopen(path, "wb");
        if (out == nullptr) {
            return uint32_t(DHPLAY_WRITE_ERROR);
        }
        const bool written = std::fwrite(jpeg.bytes.data(), 1, jpeg.bytes.size(), out) == jpeg.bytes.size();
        // a picture cut short by a full disk is a failed capture, not a success
        const bool closed = std::fclose(out) == 0;
        return orError(written && closed, DHPLAY_WRITE_ERROR);
    });
}

DHPLAY_API int32_t PLAY_PlaySound(int32_t port) {
    return portCall("PLAY_PlaySound", port, "", [&](Port& p) {
        const bool open = p.player.state() != ovplay::PortState::Idle;
        p.sound = p.sound || open;
        return orError(open, DHPLAY_ORDER_ERROR);
    });
}

DHPLAY_API int32_t PLAY_StopSound(int32_t port) {
    return portCall("PLAY_StopSound", port, "", [&](Port& p) {
        const bool open = p.player.state() != ovplay::PortState::Idle;
        p.sound = false;
        return orError(open, DHPLAY_ORDER_ERROR);
    });
}

}  // extern "C"
