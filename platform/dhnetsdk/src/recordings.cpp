/*
 * Yields the frames a recorder sends for a time range. RangeCursor walks the recordings' spans
 * through vendorsim::RangeWalk. It copies each frame into one reusable buffer of its own and
 * rewrites the copy's time stamp to the recorder time the frame is due at.
 */
#include "recordings.h"

#include <dhav/dhav_frame.h>

namespace dhsim {
namespace {

// Rewrites the time stamp of the frame at p and its check byte.
void retime(uint8_t* p, int64_t atMs) {
    // For example, 3723456 ms is stored as 3723 whole seconds in little-endian bytes 8 to 11, and
    // 456 ms in bytes 6 and 7.
    const uint32_t seconds = uint32_t(atMs / 1000);
    const uint16_t millis = uint16_t(atMs % 1000);
    p[6] = uint8_t(millis);
    p[7] = uint8_t(millis >> 8);
    for (int i = 0; i < 4; ++i) {
        p[8 + i] = uint8_t(seconds >> (8 * i));
    }
    // The last header byte holds the low byte of the sum of every header byte before it, so it
    // must be recomputed after the time changes.
    uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < dhav::kHeaderSize; ++i) {
        sum += p[i];
    }
    p[dhav::kHeaderSize - 1] = uint8_t(sum);
}

bool isKeyFrame(const uint8_t* frame) {
    return frame[5] == dhav::kKeyFrame;
}

}  // namespace

RangeCursor::RangeCursor(const std::vector<Recording>& recordings, int64_t fromMs, int64_t toMs)
    : walk_(vendorsim::SpansOf(recordings), fromMs, toMs) {}

RangeCursor RangeCursor::from(int64_t atMs) const {
    return RangeCursor(walk_.from(atMs, [](const vendorsim::PacedStream& s, std::size_t index) {
        return isKeyFrame(s.body() + s.unitOffset(index));
    }));
}

bool RangeCursor::next(Block& block) {
    vendorsim::RangeWalk::Unit unit;
    if (!walk_.next(unit)) {
        return false;
    }
    // Only the copy is rewritten, never the source frame, and this is why Block.data lasts only
    // until the next call.
    retimed_.assign(unit.data, unit.data + unit.size);
    retime(retimed_.data(), unit.atMs);
    block = Block{retimed_.data(), unit.size, unit.atMs, isKeyFrame(retimed_.data())};
    return true;
}

uint64_t rangeBytes(const RangeCursor& range) {
    return range.bytes();
}

}  // namespace dhsim
