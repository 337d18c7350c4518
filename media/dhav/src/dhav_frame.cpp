/*
 * Writes and reads the 24-byte DHAV frame header. AppendFrame encodes the fields little endian and
 * adds a check byte. ParseHeader decodes them and rejects any header that fails the magic, check,
 * zero-byte, codec, millisecond or length rules.
 */
#include <dhav/dhav_frame.h>

#include <cstring>

namespace dhav {
namespace {

void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}
uint32_t get16(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}
uint32_t get32(const uint8_t* p) {
    return get16(p) | get16(p + 2) << 16;
}
// Sums bytes 0 to 22 and keeps the low 8 bits; byte 23 holds the result, so it is left out of the
// sum.
uint8_t check(const uint8_t* p) {
    uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < kHeaderSize; ++i) {
        sum += p[i];
    }
    return uint8_t(sum);
}

}  // namespace

bool AppendFrame(std::vector<uint8_t>& out, FrameHeader header, const uint8_t* payload, std::size_t size) {
    if (size > kMaxPayload || header.millis > 999 || header.codec > kCodecH265) {
        return false;
    }
    uint8_t h[kHeaderSize] = {'D', 'H', 'A', 'V'};
    h[4] = header.type;
    h[5] = header.subType;
    put16(h + 6, header.millis);
    put32(h + 8, header.seconds);
    put32(h + 12, header.sequence);
    put32(h + 16, uint32_t(size));
    h[20] = header.codec;
    // The check byte must be computed last, after every other field; bytes 21 and 22 are already
    // zero from the initializer.
    h[23] = check(h);
    out.insert(out.end(), h, h + kHeaderSize);
    if (size > 0) {
        out.insert(out.end(), payload, payload + size);
    }
    return true;
}

bool ParseHeader(const uint8_t* p, FrameHeader& header) {
    if (std::memcmp(p, "DHAV", 4) != 0 || p[20] > kCodecH265 || p[21] != 0 || p[22] != 0 || p[23] != check(p)) {
        return false;
    }
    FrameHeader h;
    h.type = p[4];
    h.subType = p[5];
    h.millis = uint16_t(get16(p + 6));
    h.seconds = get32(p + 8);
    h.sequence = get32(p + 12);
    h.length = get32(p + 16);
    h.codec = p[20];
    // These limits can only be tested after decoding, so a header whose check byte matches can
    // still be refused here.
    if (h.millis > 999 || h.length > kMaxPayload) {
        return false;
    }
    header = h;
    return true;
}

}  // namespace dhav
