/*
 * Fills the shared port face with this library's public numbers: DhPlayCodes gives the port count,
 * framing, true and false values, stream modes and error codes. Face, the PortFace built on it, is
 * what the PLAY_ calls go through, and its Table is what the test control is built on, so answers
 * and error codes read in dhplay's own constants.
 */
#pragma once

#include <cstdint>

#include <dhplay/dhplay.h>
#include <ov/player/port_face.h>

namespace dhplaysim {

// This library's codes for the calls shared by every face.
struct DhPlayCodes {
    static constexpr int32_t kMaxPorts = DHPLAY_MAX_PORTS;
    // every port reads DHAV frames
    static constexpr ovplay::Framing kFraming = ovplay::Framing::Dhav;
    static constexpr int32_t kTrue = DHPLAY_TRUE;
    static constexpr int32_t kFalse = DHPLAY_FALSE;
    static constexpr uint32_t kStreamLive = DHPLAY_STREAM_LIVE;
    static constexpr uint32_t kStreamFile = DHPLAY_STREAM_FILE;
    static constexpr uint32_t kNoError = DHPLAY_NOERROR;
    // What a failure queued with code 0 reports.
    static constexpr uint32_t kInjected = DHPLAY_INJECTED_FAULT;
    static constexpr uint32_t kParaOver = DHPLAY_PARA_OVER;
    static constexpr uint32_t kOrderError = DHPLAY_ORDER_ERROR;
    static constexpr uint32_t kBufOver = DHPLAY_BUF_OVER;
    static constexpr uint32_t kNotSupport = DHPLAY_NOT_SUPPORT;
    static constexpr uint32_t kOpenFileError = DHPLAY_OPEN_FILE_ERROR;
    static constexpr uint32_t kNoPicture = DHPLAY_NO_PICTURE;
    static constexpr uint32_t kBufTooSmall = DHPLAY_BUF_TOO_SMALL;
    static constexpr uint32_t kNoFreePort = DHPLAY_NO_FREE_PORT;
};

typedef ovplay::PortFace<DhPlayCodes> Face;

}  // namespace dhplaysim
