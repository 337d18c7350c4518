/*
 * Binds the shared port calls to PlayCtrl's own codes. PlayM4Codes maps each constant the face
 * template expects onto its PLAYM4_ value, and Face is PortFace instantiated with those codes.
 * Every PlayM4_ export therefore runs through one table of PLAYM4_MAX_PORTS ports, and each port
 * reads program streams.
 */
#pragma once

#include <cstdint>

#include <ov/player/port_face.h>
#include <playctrl/play_m4.h>

namespace playsim {

// PlayCtrl's codes for the calls shared by every face.
struct PlayM4Codes {
    static constexpr int32_t kMaxPorts = PLAYM4_MAX_PORTS;
    // the recorder's program stream
    static constexpr ovplay::Framing kFraming = ovplay::Framing::ProgramStream;
    static constexpr int32_t kTrue = PLAYM4_TRUE;
    static constexpr int32_t kFalse = PLAYM4_FALSE;
    static constexpr uint32_t kStreamLive = PLAYM4_STREAM_LIVE;
    static constexpr uint32_t kStreamFile = PLAYM4_STREAM_FILE;
    static constexpr uint32_t kNoError = PLAYM4_NOERROR;
    // What a test's queued failure reports when it was queued without a code of its own.
    static constexpr uint32_t kInjected = PLAYM4_INJECTED_FAULT;
    static constexpr uint32_t kParaOver = PLAYM4_PARA_OVER;
    static constexpr uint32_t kOrderError = PLAYM4_ORDER_ERROR;
    static constexpr uint32_t kBufOver = PLAYM4_BUF_OVER;
    static constexpr uint32_t kNotSupport = PLAYM4_NOT_SUPPORT;
    static constexpr uint32_t kOpenFileError = PLAYM4_OPEN_FILE_ERROR;
    static constexpr uint32_t kNoPicture = PLAYM4_NO_PICTURE;
    static constexpr uint32_t kBufTooSmall = PLAYM4_BUF_TOO_SMALL;
    static constexpr uint32_t kNoFreePort = PLAYM4_NO_FREE_PORT;
};

typedef ovplay::PortFace<PlayM4Codes> Face;

}  // namespace playsim
