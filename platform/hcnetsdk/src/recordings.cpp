#include "recordings.h"

#include "pack_retime.h"

namespace hiksim {

RangeCursor::RangeCursor(const std::vector<Recording>& recordings, int64_t fromMs, int64_t toMs)
    : walk_(vendorsim::SpansOf(recordings), fromMs, toMs) {}

bool RangeCursor::next(Block& block) {
    vendorsim::RangeWalk::Unit unit;
    if (!walk_.next(unit)) {
        return false;
    }
    block = Block{unit.data, unit.size, unit.atMs};
    if (unit.passMs > 0) {
        retimed_.assign(block.data, block.data + block.size);
        retimePack(retimed_.data(), retimed_.size(), uint64_t(unit.passMs) * 90);
        block.data = retimed_.data();
    }
    return true;
}

uint64_t rangeBytes(const RangeCursor& range) {
    RangeCursor cursor = range;
    if (cursor.header() == nullptr) {
        return 0;
    }
    uint64_t total = PsSource::kHeaderSize;
    RangeCursor::Block block;
    while (cursor.next(block)) {
        total += block.size;
    }
    return total;
}

uint64_t recordingBytes(const Recording& recording) {
    return rangeBytes(RangeCursor({recording}, recording.begin * 1000, recording.end * 1000));
}

}  // namespace hiksim
