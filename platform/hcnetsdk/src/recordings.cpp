/*
 * Walks a time range across a list of recordings with vendorsim::RangeWalk and hands out each unit
 * as a block with its recorder time. When the walk reaches another recording, or a later pass of
 * the same file (passMs), next rewrites the pack's clock with retimePack so the receiver sees one
 * clock that keeps running instead of jumping back. It also gives the byte size of a range as it
 * would be downloaded.
 */
#include "recordings.h"

#include <mpegps/ps_clock.h>

#include "pack_retime.h"

namespace hiksim {
namespace {

// A pack that opens with a system header or stream map: the recorders put
// one before every key picture, and a player starts there.
bool isKeyPack(const vendorsim::PacedStream& s, std::size_t index) {
    const uint8_t* p = s.body() + s.unitOffset(index);
    // The last pack runs to the end of the body.
    const std::size_t end = index + 1 < s.unitCount() ? s.unitOffset(index + 1) : s.bodySize();
    const std::size_t size = end - s.unitOffset(index);
    if (size < mpegps::kPackHeaderMinBytes || p[0] != 0 || p[1] != 0 || p[2] != 1 || p[3] != 0xBA) {
        return false;
    }
    const std::size_t at = mpegps::packHeaderLength(p);
    // 0xBB is a system header and 0xBC a program stream map.
    return at + 4 <= size && p[at] == 0 && p[at + 1] == 0 && p[at + 2] == 1 && (p[at + 3] == 0xBB || p[at + 3] == 0xBC);
}

}  // namespace

RangeCursor::RangeCursor(const std::vector<Recording>& recordings, int64_t fromMs, int64_t toMs)
    : walk_(vendorsim::SpansOf(recordings), fromMs, toMs) {}

RangeCursor RangeCursor::fromKeyPack() const {
    return RangeCursor(walk_.from(walk_.fromMs(), isKeyPack));
}

bool RangeCursor::next(Block& block) {
    vendorsim::RangeWalk::Unit unit;
    if (!walk_.next(unit)) {
        return false;
    }
    block = Block{unit.data, unit.size, unit.atMs};
    if (unit.span != span_) {
        span_ = unit.span;
        // A shift is pending only if something was already sent, so the first recording keeps its
        // own clock.
        shiftPending_ = sent_;
    }
    // bytes ahead of a file's first pack go out with it, unretimed
    const bool packed = unit.size >= mpegps::kPackHeaderMinBytes && unit.data[0] == 0 && unit.data[1] == 0 &&
                        unit.data[2] == 1 && unit.data[3] == 0xBA;
    if (!packed) {
        return true;
    }
    const int64_t fileClockMs = int64_t(mpegps::clockMs(mpegps::scrBase(unit.data)));
    if (shiftPending_) {
        shiftPending_ = false;
        // For example, with a last sent clock of 10000 ms, a step of 40, and a new file whose
        // first pack reads 500 ms with passMs 0, the shift is 9540, so that pack reads 10040.
        spanShiftMs_ = lastClockMs_ + stepMs_ - (fileClockMs + unit.passMs);
    } else if (sent_ && unit.atMs > lastAtMs_) {
        // The step is the gap between consecutive blocks' recorder times, and it is reused as the
        // gap across a change of file.
        stepMs_ = unit.atMs - lastAtMs_;
    }
    const int64_t shiftMs = spanShiftMs_ + unit.passMs;
    if (shiftMs != 0) {
        retimed_.assign(block.data, block.data + block.size);
        // a shift back wraps modulo 2^33 as the clock does
        retimePack(retimed_.data(), retimed_.size(), uint64_t(shiftMs) * 90);
        block.data = retimed_.data();
    }
    sent_ = true;
    lastAtMs_ = unit.atMs;
    // Records the clock as sent, shift included, as the base for the next file's shift.
    lastClockMs_ = fileClockMs + shiftMs;
    return true;
}

uint64_t RangeCursor::bytes() const {
    if (header() == nullptr) {
        return 0;
    }
    // Returns 0 when there is no header; otherwise the header plus every byte the walk covers.
    return PsSource::kHeaderSize + walk_.bytes();
}

uint64_t rangeBytes(const RangeCursor& range) {
    return range.bytes();
}

uint64_t recordingBytes(const Recording& recording) {
    // Recording begin and end are in seconds, so they are scaled to ms to cover the whole
    // recording.
    return rangeBytes(RangeCursor({recording}, recording.begin * 1000, recording.end * 1000));
}

}  // namespace hiksim
