#include "recordings.h"

#include "pack_retime.h"

#include <algorithm>

namespace hiksim {
namespace {

bool hasPacks(const Recording& r) {
    return r.source && !r.source->packs().empty() && r.source->loopMs() > 0;
}

}  // namespace

RangeCursor::RangeCursor(std::vector<Recording> recordings, int64_t fromMs, int64_t toMs)
    : fromMs_(fromMs), toMs_(toMs) {
    for (Recording& r : recordings) {
        if (hasPacks(r) && r.begin * 1000 < toMs && r.end * 1000 > fromMs) {
            recordings_.push_back(std::move(r));
        }
    }
}

const uint8_t* RangeCursor::header() const {
    // a range whose recordings hold no pack inside it has nothing to send
    RangeCursor probe(*this);
    Block block;
    return probe.next(block) ? recordings_[probe.recording_].source->header() : nullptr;
}

bool RangeCursor::next(Block& block) {
    while (recording_ < recordings_.size()) {
        const Recording& r = recordings_[recording_];
        const PsSource& s = *r.source;
        const int64_t beginMs = r.begin * 1000;
        const int64_t from = std::max(fromMs_, beginMs);
        const int64_t to = std::min(toMs_, r.end * 1000);
        if (!positioned_) {
            // straight to the pass holding the range's start
            pass_ = (from - beginMs) / s.loopMs();
            pack_ = 0;
            positioned_ = true;
        }
        while (pack_ < s.packs().size()) {
            const std::size_t i = pack_++;
            const int64_t at = beginMs + pass_ * s.loopMs() + s.dueMs(i);
            if (at >= to) {
                break;
            }
            if (at < from) {
                continue;
            }
            const std::size_t offset = s.packs()[i].offset;
            const std::size_t end = i + 1 < s.packs().size() ? s.packs()[i + 1].offset : s.bodySize();
            block = Block{s.body() + offset, end - offset, at};
            if (pass_ > 0) {
                retimed_.assign(block.data, block.data + block.size);
                retimePack(retimed_.data(), retimed_.size(), uint64_t(pass_ * s.loopMs()) * 90);
                block.data = retimed_.data();
            }
            return true;
        }
        if (pack_ >= s.packs().size() && beginMs + (pass_ + 1) * s.loopMs() < to) {
            ++pass_;
            pack_ = 0;
            continue;
        }
        ++recording_;
        positioned_ = false;
    }
    return false;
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
