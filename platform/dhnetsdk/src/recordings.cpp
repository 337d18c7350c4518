#include "recordings.h"

#include <algorithm>

#include <dhav/dhav_frame.h>

namespace dhsim {
namespace {

bool hasFrames(const Recording& r) {
    return r.source && !r.source->frames().empty() && r.source->loopMs() > 0;
}

// Rewrites the time stamp of the frame at p and its check byte.
void retime(uint8_t* p, int64_t atMs) {
    const uint32_t seconds = uint32_t(atMs / 1000);
    const uint16_t millis = uint16_t(atMs % 1000);
    p[6] = uint8_t(millis);
    p[7] = uint8_t(millis >> 8);
    for (int i = 0; i < 4; ++i) {
        p[8 + i] = uint8_t(seconds >> (8 * i));
    }
    uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < dhav::kHeaderSize; ++i) {
        sum += p[i];
    }
    p[dhav::kHeaderSize - 1] = uint8_t(sum);
}

}  // namespace

RangeCursor::RangeCursor(std::vector<Recording> recordings, int64_t fromMs, int64_t toMs)
    : fromMs_(fromMs), toMs_(toMs) {
    for (Recording& r : recordings) {
        if (hasFrames(r) && r.begin * 1000 < toMs && r.end * 1000 > fromMs) {
            recordings_.push_back(std::move(r));
        }
    }
}

bool RangeCursor::empty() const {
    RangeCursor probe(recordings_, fromMs_, toMs_);
    Block block;
    return !probe.next(block);
}

RangeCursor RangeCursor::from(int64_t atMs) const {
    RangeCursor c(recordings_, std::min(std::max(atMs, fromMs_), toMs_), toMs_);
    c.fromKey_ = true;
    return c;
}

bool RangeCursor::next(Block& block, bool copy) {
    while (recording_ < recordings_.size()) {
        const Recording& r = recordings_[recording_];
        const DhavSource& s = *r.source;
        const int64_t beginMs = r.begin * 1000;
        int64_t from = std::max(fromMs_, beginMs);
        const int64_t to = std::min(toMs_, r.end * 1000);
        if (!positioned_) {
            // straight to the pass holding the range's start
            pass_ = (from - beginMs) / s.loopMs();
            frame_ = 0;
            positioned_ = true;
            if (fromKey_) {
                const int64_t passMs = beginMs + pass_ * s.loopMs();
                for (std::size_t i = 0; i < s.frames().size() && passMs + s.dueMs(i) <= from; ++i) {
                    if (s.body()[s.frames()[i].offset + 5] == dhav::kKeyFrame) {
                        frame_ = i;
                    }
                }
                fromKey_ = false;
                fromMs_ = std::min(from, passMs + s.dueMs(frame_));
                from = fromMs_;
            }
        }
        while (frame_ < s.frames().size()) {
            const std::size_t i = frame_++;
            const int64_t at = beginMs + pass_ * s.loopMs() + s.dueMs(i);
            if (at >= to) {
                break;
            }
            if (at < from) {
                continue;
            }
            const std::size_t offset = s.frames()[i].offset;
            const std::size_t end = i + 1 < s.frames().size() ? s.frames()[i + 1].offset : s.bodySize();
            const uint8_t* data = s.body() + offset;
            if (copy) {
                retimed_.assign(data, s.body() + end);
                retime(retimed_.data(), at);
                data = retimed_.data();
            }
            block = Block{data, end - offset, at, data[5] == dhav::kKeyFrame};
            return true;
        }
        if (frame_ >= s.frames().size() && beginMs + (pass_ + 1) * s.loopMs() < to) {
            ++pass_;
            frame_ = 0;
            continue;
        }
        ++recording_;
        positioned_ = false;
    }
    return false;
}

uint64_t rangeBytes(const RangeCursor& range) {
    RangeCursor cursor = range;
    uint64_t total = 0;
    RangeCursor::Block block;
    while (cursor.next(block, false)) {
        total += block.size;
    }
    return total;
}

}  // namespace dhsim
