/*
 * Shifts the 33-bit, 90 kHz time stamps of one program-stream pack in place. It reads the SCR base
 * and each PES PTS and DTS through the mpegps helpers, adds the tick count modulo 2^33, and writes
 * the bits back while keeping the neighbouring marker and flag bits. The walk through units stops
 * at the first position without a start code or with fewer than nine bytes left.
 */
#include "pack_retime.h"

#include <mpegps/ps_clock.h>

namespace hiksim {
namespace {

// 2^33 - 1: adding and then masking wraps the value, so (2^33 - 1) + 1 becomes 0.
const uint64_t kClockMask = (uint64_t(1) << 33) - 1;

void writeScrBase(uint8_t* pack, uint64_t v) {
    // Each mask keeps the bits that are not part of the SCR base, such as the leading '01' and the
    // marker bits, and spreads the 33 bits over five bytes.
    pack[4] = uint8_t((pack[4] & 0xC4) | ((v >> 27) & 0x38) | ((v >> 28) & 0x03));
    pack[5] = uint8_t(v >> 20);
    pack[6] = uint8_t((pack[6] & 0x04) | ((v >> 12) & 0xF8) | ((v >> 13) & 0x03));
    pack[7] = uint8_t(v >> 5);
    pack[8] = uint8_t((pack[8] & 0x07) | ((v << 3) & 0xF8));
}

void writePts(uint8_t* field, uint64_t v) {
    field[0] = uint8_t((field[0] & 0xF1) | ((v >> 29) & 0x0E));
    field[1] = uint8_t(v >> 22);
    field[2] = uint8_t((field[2] & 0x01) | ((v >> 14) & 0xFE));
    field[3] = uint8_t(v >> 7);
    field[4] = uint8_t((field[4] & 0x01) | ((v << 1) & 0xFE));
}

bool carriesTimeStamps(uint8_t id) {
    // Private stream 1, and the audio and video stream ids.
    return id == 0xBD || (id >= 0xC0 && id <= 0xEF);
}

}  // namespace

void retimePack(uint8_t* pack, std::size_t size, uint64_t ticks) {
    // Only an MPEG-2 pack header, with '01' in the top bits of byte 4, is retimed; anything else
    // is left untouched.
    if (size < mpegps::kPackHeaderMinBytes || pack[3] != 0xBA || (pack[4] & 0xC0) != 0x40) {
        return;
    }
    writeScrBase(pack, (mpegps::scrBase(pack) + ticks) & kClockMask);
    std::size_t pos = mpegps::packHeaderLength(pack);
    while (pos + 9 <= size && pack[pos] == 0 && pack[pos + 1] == 0 && pack[pos + 2] == 1) {
        uint8_t* unit = pack + pos;
        const std::size_t length = mpegps::unitLength(unit);
        // MPEG-2 PES header: flags at 7, header length at 8, PTS at 9, DTS after
        if (carriesTimeStamps(unit[3]) && (unit[6] & 0xC0) == 0x80 && pos + 9 + unit[8] <= size) {
            const uint8_t flags = unit[7] >> 6;
            // Flags 2 mean PTS only and 3 mean PTS and DTS. The header-length checks keep both
            // writes inside the header the unit declares.
            if ((flags & 2) != 0 && unit[8] >= 5) {
                writePts(unit + 9, (mpegps::ptsValue(unit + 9) + ticks) & kClockMask);
            }
            if (flags == 3 && unit[8] >= 10) {
                writePts(unit + 14, (mpegps::ptsValue(unit + 14) + ticks) & kClockMask);
            }
        }
        pos += length;
    }
}

}  // namespace hiksim
