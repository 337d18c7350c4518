// Pictures and sound of a port.
#include <dhplay/dhplay.h>

#include <cstdio>
#include <string>

#include <ov/avc/jpeg_buf.h>
#include <ov/vendorsim/journal.h>

#include "dhplay_face.h"

using dhplaysim::Face;

extern "C" {

DHPLAY_API int32_t PLAY_GetPicJPEG(int32_t port, uint8_t* buffer, uint32_t bufferSize, uint32_t* jpegLength,
                                   int32_t quality) {
    return Face::guarded([&] {
        // The journal line records the buffer size and quality, not the buffer's address.
        const std::string args = std::to_string(bufferSize) + ", " + std::to_string(quality);
        return Face::call("PLAY_GetPicJPEG", port, args, [&](Face::Port& p) {
            // Unlike the buffer, which may be null to ask for the length, jpegLength is required.
            if (jpegLength == nullptr || quality < 1 || quality > 100) {
                return uint32_t(DHPLAY_PARA_OVER);
            }
            return Face::copyJpeg(p, quality, buffer, bufferSize, jpegLength);
        });
    });
}

DHPLAY_API int32_t PLAY_CatchPicEx(int32_t port, const char* path, int32_t format) {
    return Face::guarded([&] {
        const std::string args = vendorsim::quoted(path) + ", " + std::to_string(format);
        return Face::call("PLAY_CatchPicEx", port, args, [&](Face::Port& p) {
            if (path == nullptr) {
                return uint32_t(DHPLAY_PARA_OVER);
            }
            // The format is checked before capturing, so an unsupported format is reported even
            // when nothing has been shown yet.
            if (format != DHPLAY_PICTURE_JPEG) {
                return uint32_t(DHPLAY_NOT_SUPPORT);
            }
            ovplay::JpegPicture jpeg;
            // The call takes no quality, so the capture uses the library's fixed JPEG quality.
            if (!p.player.captureJpeg(&jpeg, AVC::kJpegQuality)) {
                return uint32_t(DHPLAY_NO_PICTURE);
            }
            // The file is opened only once a picture exists, so a failed capture leaves no empty
            // file behind.
            std::FILE* out = std::fopen(path, "wb");
            if (out == nullptr) {
                return uint32_t(DHPLAY_WRITE_ERROR);
            }
            const bool written = std::fwrite(jpeg.bytes.data(), 1, jpeg.bytes.size(), out) == jpeg.bytes.size();
            // a picture cut short by a full disk is a failed capture, not a success
            const bool closed = std::fclose(out) == 0;
            // Succeeds only when every byte was written and the close flushed them.
            return Face::orError(written && closed, DHPLAY_WRITE_ERROR);
        });
    });
}

// Both sound calls are the shared face's, which only keeps the switch.
DHPLAY_API int32_t PLAY_PlaySound(int32_t port) {
    return Face::playSound("PLAY_PlaySound", port);
}

DHPLAY_API int32_t PLAY_StopSound(int32_t port) {
    return Face::stopSound("PLAY_StopSound", port);
}

}  // extern "C"
