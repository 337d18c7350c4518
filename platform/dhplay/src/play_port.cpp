// Ports, streams, files and the play controls: each one of the calls every
// face shares, or its own body inside Face::call where this library's checks
// are its own.
#include <dhplay/dhplay.h>

#include <string>

#include "dhplay_face.h"

using dhplaysim::Face;

extern "C" {

// Most calls here forward to the shared face, passing the name under which the call is journaled
// and its faults are queued.
DHPLAY_API int32_t PLAY_GetFreePort(int32_t* port) {
    return Face::takePort("PLAY_GetFreePort", port);
}

DHPLAY_API int32_t PLAY_ReleasePort(int32_t port) {
    return Face::freePort("PLAY_ReleasePort", port);
}

// Unlike every other call here, it passes no call name.
DHPLAY_API uint32_t PLAY_GetLastError(int32_t port) {
    return Face::lastError(port);
}

// mode goes on to the shared face unchecked here.
DHPLAY_API int32_t PLAY_SetStreamOpenMode(int32_t port, uint32_t mode) {
    return Face::setStreamOpenMode("PLAY_SetStreamOpenMode", port, mode);
}

// This library's own check: the header rule is worked out here and handed to the shared
// openStream, which also gets a null header of its own and the buffer size.
DHPLAY_API int32_t PLAY_OpenStream(int32_t port, const uint8_t* header, uint32_t headerSize, uint32_t bufferSize) {
    return Face::guarded([&] {
        // The journal shows NULL or the word header, never the header's bytes.
        const std::string args = std::string(header == nullptr ? "NULL" : "header") + ", " +
                                 std::to_string(headerSize) + ", " + std::to_string(bufferSize);
        // the frames carry their own headers; the stream has none of its own
        const uint32_t headerError = header != nullptr || headerSize != 0 ? DHPLAY_PARA_OVER : DHPLAY_NOERROR;
        return Face::openStream("PLAY_OpenStream", port, args, headerError, nullptr, 0, bufferSize);
    });
}

DHPLAY_API int32_t PLAY_InputData(int32_t port, const uint8_t* data, uint32_t size) {
    // Whether the bytes are taken whole or refused while the buffer is full is decided by the
    // shared face.
    return Face::inputData("PLAY_InputData", port, data, size);
}

DHPLAY_API int32_t PLAY_CloseStream(int32_t port) {
    return Face::closeStream("PLAY_CloseStream", port);
}

DHPLAY_API int32_t PLAY_OpenFile(int32_t port, const char* path) {
    return Face::openFile("PLAY_OpenFile", port, path);
}

DHPLAY_API int32_t PLAY_CloseFile(int32_t port) {
    return Face::closeFile("PLAY_CloseFile", port);
}

DHPLAY_API float PLAY_GetPlayPos(int32_t port) {
    return Face::playPosition("PLAY_GetPlayPos", port);
}

DHPLAY_API int32_t PLAY_SetPlayPos(int32_t port, float position) {
    return Face::setPlayPosition("PLAY_SetPlayPos", port, position);
}

DHPLAY_API uint32_t PLAY_GetFileTime(int32_t port) {
    return Face::fileTime("PLAY_GetFileTime", port);
}

DHPLAY_API int32_t PLAY_Play(int32_t port, DHPLAY_HWND window) {
    return Face::play("PLAY_Play", port, window);
}

DHPLAY_API int32_t PLAY_Pause(int32_t port, uint32_t pause) {
    return Face::pause("PLAY_Pause", port, pause);
}

DHPLAY_API int32_t PLAY_Fast(int32_t port) {
    return Face::fast("PLAY_Fast", port);
}

DHPLAY_API int32_t PLAY_Slow(int32_t port) {
    return Face::slow("PLAY_Slow", port);
}

DHPLAY_API int32_t PLAY_OneByOne(int32_t port) {
    return Face::oneByOne("PLAY_OneByOne", port);
}

DHPLAY_API int32_t PLAY_Stop(int32_t port) {
    return Face::stop("PLAY_Stop", port);
}

DHPLAY_API uint32_t PLAY_GetPlayedTime(int32_t port) {
    return Face::playedTime("PLAY_GetPlayedTime", port);
}

}  // extern "C"
