#pragma once

// Reading the clock fields and lengths of MPEG-2 program-stream headers
// (ISO/IEC 13818-1). Shared by every reader of the format, so that the
// demultiplexer and the simulated recorder's stream index agree on what a
// pack's time is.

#include <cstddef>
#include <cstdint>

namespace mpegps {

// Length of an MPEG-2 pack header without its stuffing bytes; bytes 0 to 13
// must be readable to learn the stuffing.
const std::size_t kPackHeaderMinBytes = 14;

// 33-bit SCR base of the MPEG-2 pack header at `pack`, from its bytes 4 to 8;
// the extension is ignored.
inline uint64_t scrBase(const uint8_t* pack) {
    return (uint64_t((pack[4] >> 3) & 0x07) << 30) | (uint64_t(pack[4] & 0x03) << 28) | (uint64_t(pack[5]) << 20) |
           (uint64_t(pack[6] >> 3) << 15) | (uint64_t(pack[6] & 0x03) << 13) | (uint64_t(pack[7]) << 5) |
           (pack[8] >> 3);
}

// 33-bit PTS (or DTS) from its five bytes in a PES header.
inline uint64_t ptsValue(const uint8_t* field) {
    return (uint64_t((field[0] >> 1) & 0x07) << 30) | (uint64_t(field[1]) << 22) | (uint64_t(field[2] >> 1) << 15) |
           (uint64_t(field[3]) << 7) | (field[4] >> 1);
}

// Milliseconds of a 90 kHz clock value; integer division, as the recorders'
// players count.
inline uint64_t clockMs(uint64_t ticks90kHz) {
    return ticks90kHz / 90;
}

// Whole length of the MPEG-2 pack header at `pack`, stuffing included.
inline std::size_t packHeaderLength(const uint8_t* pack) {
    return kPackHeaderMinBytes + (pack[13] & 7);
}

// Whole length of a unit that carries a 16-bit length (every start code
// after the pack header): the six bytes of start code and length, then the
// length's bytes.
inline std::size_t unitLength(const uint8_t* unit) {
    return 6 + ((std::size_t(unit[4]) << 8) | unit[5]);
}

}  // namespace mpegps
