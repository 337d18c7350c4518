#pragma once

// Reading the clock fields, lengths and stream types of MPEG-2 program-stream
// headers (ISO/IEC 13818-1). Shared by every reader of the format, so that
// the demultiplexer, the pack scanner and the muxers agree on what a pack's
// time is and which codec a stream map names.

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

// Stream types a program stream map gives its video.
enum VideoStreamType : uint8_t {
    kStreamTypeMpeg4 = 0x10,
    kStreamTypeH264 = 0x1B,
    kStreamTypeH265 = 0x24,
};

// Stream type of the first entry of the program stream map `map`, a whole
// unit of `size` bytes; 0 when the map is too short to hold an entry.
inline uint8_t mapFirstStreamType(const uint8_t* map, std::size_t size) {
    if (size < 10) {
        return 0;
    }
    const std::size_t infoLength = (std::size_t(map[8]) << 8) | map[9];
    return 12 + infoLength < size ? map[12 + infoLength] : 0;
}

}  // namespace mpegps
