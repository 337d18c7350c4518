// The player calls: each one of the calls every face shares, or its own body
// inside Face::call where PlayCtrl's checks are its own.
#include <playctrl/play_m4.h>

#include <algorithm>
#include <string>

#include <mpegps/stream_header.h>
#include <ov/avc/jpeg_buf.h>

#include "play_m4_face.h"

using playsim::Face;

namespace {

// Journal text for the header argument: "NULL" for a null pointer, and "header" for fewer than
// four bytes. Otherwise it gives the first four bytes quoted, with each byte outside printable
// ASCII shown as '.', so the bytes I, M, 0x01, H give header "IM.H". It reads four bytes whenever
// size is at least 4.
std::string headerText(const uint8_t* header, uint32_t size) {
    if (header == nullptr) {
        return "NULL";
    }
    if (size >= 4) {
        std::string magic(reinterpret_cast<const char*>(header), 4);
        std::replace_if(
            magic.begin(), magic.end(), [](char c) { return c < 0x20 || c > 0x7E; }, '.');
        return "header \"" + magic + "\"";
    }
    return "header";
}

// The 40-byte "IMKH" header, or none at all: the packs are found by their
// own headers either way.
uint32_t headerError(const uint8_t* header, uint32_t size) {
    // Only a null pointer with size 0 counts as no header. Any other pair, including null with a
    // nonzero size, is judged by mpegps::isStreamHeader.
    const bool noHeader = header == nullptr && size == 0;
    return noHeader || mpegps::isStreamHeader(header, size) ? PLAYM4_NOERROR : PLAYM4_HEADER_ERROR;
}

}  // namespace

extern "C" {

PLAYM4_API int32_t PlayM4_GetPort(int32_t* port) {
    return Face::takePort("PlayM4_GetPort", port);
}

PLAYM4_API int32_t PlayM4_FreePort(int32_t port) {
    return Face::freePort("PlayM4_FreePort", port);
}

PLAYM4_API uint32_t PlayM4_GetLastError(int32_t port) {
    // For a number that is not a taken port, this gives the table's stray error: the last failure
    // that named no port.
    return Face::lastError(port);
}

PLAYM4_API int32_t PlayM4_SetStreamOpenMode(int32_t port, uint32_t mode) {
    return Face::setStreamOpenMode("PlayM4_SetStreamOpenMode", port, mode);
}

PLAYM4_API int32_t PlayM4_OpenStream(int32_t port, const uint8_t* header, uint32_t headerSize, uint32_t bufferSize) {
    // Making the argument text can throw, so it runs inside guarded, and a throw gives
    // PLAYM4_FALSE. The header verdict counts only once openStream's call has found the port, so
    // an unknown port reports PLAYM4_PARA_OVER rather than the header error.
    return Face::guarded([&] {
        const std::string args =
            headerText(header, headerSize) + ", " + std::to_string(headerSize) + ", " + std::to_string(bufferSize);
        return Face::openStream("PlayM4_OpenStream", port, args, headerError(header, headerSize), header, headerSize,
                                bufferSize);
    });
}

PLAYM4_API int32_t PlayM4_InputData(int32_t port, const uint8_t* data, uint32_t size) {
    return Face::inputData("PlayM4_InputData", port, data, size);
}

PLAYM4_API int32_t PlayM4_CloseStream(int32_t port) {
    return Face::closeStream("PlayM4_CloseStream", port);
}

PLAYM4_API int32_t PlayM4_OpenFile(int32_t port, const char* path) {
    return Face::openFile("PlayM4_OpenFile", port, path);
}

PLAYM4_API int32_t PlayM4_CloseFile(int32_t port) {
    return Face::closeFile("PlayM4_CloseFile", port);
}

PLAYM4_API float PlayM4_GetPlayPos(int32_t port) {
    return Face::playPosition("PlayM4_GetPlayPos", port);
}

PLAYM4_API int32_t PlayM4_SetPlayPos(int32_t port, float position) {
    return Face::setPlayPosition("PlayM4_SetPlayPos", port, position);
}

PLAYM4_API uint32_t PlayM4_GetFileTime(int32_t port) {
    return Face::fileTime("PlayM4_GetFileTime", port);
}

PLAYM4_API int32_t PlayM4_Play(int32_t port, PLAYM4_HWND window) {
    return Face::play("PlayM4_Play", port, window);
}

PLAYM4_API int32_t PlayM4_Pause(int32_t port, uint32_t pause) {
    return Face::pause("PlayM4_Pause", port, pause);
}

PLAYM4_API int32_t PlayM4_Fast(int32_t port) {
    return Face::fast("PlayM4_Fast", port);
}

PLAYM4_API int32_t PlayM4_Slow(int32_t port) {
    return Face::slow("PlayM4_Slow", port);
}

PLAYM4_API int32_t PlayM4_OneByOne(int32_t port) {
    return Face::oneByOne("PlayM4_OneByOne", port);
}

PLAYM4_API int32_t PlayM4_Stop(int32_t port) {
    return Face::stop("PlayM4_Stop", port);
}

PLAYM4_API uint32_t PlayM4_GetPlayedTimeEx(int32_t port) {
    return Face::playedTime("PlayM4_GetPlayedTimeEx", port);
}

PLAYM4_API int32_t PlayM4_GetJPEG(int32_t port, uint8_t* buffer, uint32_t bufferSize, uint32_t* jpegSize) {
    return Face::guarded([&] {
        return Face::call("PlayM4_GetJPEG", port, std::to_string(bufferSize), [&](Face::Port& p) {
            // copyJpeg writes the length through this pointer, so a null one is refused before any
            // capture.
            if (jpegSize == nullptr) {
                return uint32_t(PLAYM4_PARA_OVER);
            }
            // With a null or too small buffer the call fails with PLAYM4_BUF_TOO_SMALL, yet
            // *jpegSize already holds the needed length. A caller may therefore ask once with size
            // 0 and then allocate.
            return Face::copyJpeg(p, AVC::kJpegQuality, buffer, bufferSize, jpegSize);
        });
    });
}

PLAYM4_API int32_t PlayM4_PlaySoundShare(int32_t port) {
    // Nothing is played: this only sets the port's sound switch, and it fails with
    // PLAYM4_ORDER_ERROR while nothing is open. Closing the stream or file clears the switch.
    return Face::playSound("PlayM4_PlaySoundShare", port);
}

PLAYM4_API int32_t PlayM4_StopSoundShare(int32_t port) {
    return Face::stopSound("PlayM4_StopSoundShare", port);
}

}  // extern "C"
