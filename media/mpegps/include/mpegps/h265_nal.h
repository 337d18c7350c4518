#pragma once

// What the program-stream code needs to know of H.265 (ITU-T H.265) NAL
// units: their types from the two-byte NAL header, which of them start an
// access unit, and where one access unit ends and the next begins in a byte
// stream. Shared by the demultiplexer (which hands out access units), the
// muxers (which pick out key pictures and parameter sets) and the tools.

#include <cstddef>
#include <cstdint>

namespace mpegps {
namespace h265 {

enum NalType : uint8_t {
    kTrailN = 0,
    kRaslR = 9,
    kBlaWLp = 16,
    kCraNut = 21,
    kIrapLast = 23,  // the reserved IRAP types run up to here
    kVps = 32,
    kSps = 33,
    kPps = 34,
    kAud = 35,
    kEob = 37,
    kPrefixSei = 39,
};

// NAL unit type from the first byte of a NAL header.
inline uint8_t nalType(uint8_t headerByte0) {
    return (headerByte0 >> 1) & 0x3F;
}

inline bool isParameterSet(uint8_t type) {
    return type == kVps || type == kSps || type == kPps;
}

// Intra random access point: a picture a decoder can start from.
inline bool isIrap(uint8_t type) {
    return type >= kBlaWLp && type <= kIrapLast;
}

// A coded slice segment of a picture.
inline bool isSlice(uint8_t type) {
    return type <= kRaslR || (type >= kBlaWLp && type <= kCraNut);
}

// A picture a decoder can start from: it carries parameter sets or an IRAP
// slice. `unit` is an access unit in byte-stream form.
bool IsKeyAccessUnit(const uint8_t* unit, std::size_t size);

// Finds where access units begin in an H.265 byte stream fed in pieces, the
// way FFmpeg's parser cuts it: a new access unit begins with an access unit
// delimiter, a parameter set, a prefix SEI or another unit that may only
// precede a picture, or with the first slice segment of a picture, once the
// access unit before has had a slice. The boundary lies at the three-byte
// start code of that NAL unit; a zero byte before it (of a four-byte start
// code) stays with the access unit before, as FFmpeg leaves it. Units of
// layers above the base layer are passed over.
class AccessUnitCutter {
public:
    static const std::size_t kNoBoundary = std::size_t(-1);

    // `bytes` are all bytes of the access unit under way, of which the ones
    // already looked at did not end it: where the next access unit begins
    // in them, or kNoBoundary while it has not begun yet. After a boundary
    // the caller takes the bytes before it away and calls next() before
    // looking again.
    std::size_t find(const uint8_t* bytes, std::size_t size);
    // The bytes before the boundary were taken away; the access unit that
    // begins there is looked at from its start.
    void next();
    // Forget everything, as at the start of a stream.
    void reset();
    // The bytes that follow are the rest of an access unit whose start was
    // lost: the next unit that may begin an access unit is taken for a
    // boundary, so that the rest can be passed over.
    void resync();

private:
    std::size_t scanned_ = 0;
    bool sliceSeen_ = false;
};

}  // namespace h265
}  // namespace mpegps
