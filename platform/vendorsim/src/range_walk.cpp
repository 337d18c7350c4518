#include <ov/vendorsim/range_walk.h>

#include <algorithm>

namespace vendorsim {
namespace {

bool HasUnits(const RecordedSpan& s) {
    return s.source && s.source->unitCount() > 0 && s.source->loopMs() > 0;
}

// Bytes of the units of one pass from `unit` on that are due in [from, to).
uint64_t PassBytes(const PacedStream& s, int64_t passMs, std::size_t unit, int64_t from, int64_t to) {
    uint64_t total = 0;
    for (std::size_t i = unit; i < s.unitCount(); ++i) {
        const int64_t at = passMs + s.dueMs(i);
        if (at >= to) {
            break;
        }
        if (at >= from) {
            const std::size_t end = i + 1 < s.unitCount() ? s.unitOffset(i + 1) : s.bodySize();
            total += end - s.unitOffset(i);
        }
    }
    return total;
}

// Bytes RangeWalk::next hands out of one recording, from unit `unit` of pass
// `pass` on: that pass unit by unit, then whole passes at once, then the
// last one unit by unit. A pass is walked only while it starts before `to`.
uint64_t SpanBytes(const RecordedSpan& r, int64_t from, int64_t to, int64_t pass, std::size_t unit) {
    const PacedStream& s = *r.source;
    const int64_t beginMs = r.begin * 1000;
    const int64_t loop = s.loopMs();
    uint64_t total = PassBytes(s, beginMs + pass * loop, unit, from, to);
    const int64_t start = beginMs + ++pass * loop;
    if (start >= to) {
        return total;
    }
    // passes whose last unit is due before `to`
    const int64_t room = to - s.dueMs(s.unitCount() - 1) - start;
    const int64_t whole = room > 0 ? (room + loop - 1) / loop : 0;
    total += uint64_t(whole) * (s.bodySize() - s.unitOffset(0));
    pass += whole;
    if (beginMs + pass * loop < to) {
        total += PassBytes(s, beginMs + pass * loop, 0, from, to);
    }
    return total;
}

}  // namespace

RangeWalk::RangeWalk(std::vector<RecordedSpan> spans, int64_t fromMs, int64_t toMs) : fromMs_(fromMs), toMs_(toMs) {
    for (RecordedSpan& s : spans) {
        if (HasUnits(s) && s.begin * 1000 < toMs && s.end * 1000 > fromMs) {
            spans_.push_back(std::move(s));
        }
    }
}

bool RangeWalk::empty() const {
    RangeWalk probe(spans_, fromMs_, toMs_);
    Unit unit;
    return !probe.next(unit);
}

const uint8_t* RangeWalk::header() const {
    // a range whose recordings hold no unit inside it has nothing to send
    RangeWalk probe(*this);
    Unit unit;
    return probe.next(unit) ? spans_[probe.span_].source->header() : nullptr;
}

RangeWalk RangeWalk::from(int64_t atMs, KeyUnit key) const {
    RangeWalk w(spans_, std::min(std::max(atMs, fromMs_), toMs_), toMs_);
    w.startKey_ = std::move(key);
    return w;
}

uint64_t RangeWalk::bytes() const {
    // the first unit places the walk, at a key unit where asked
    RangeWalk w(*this);
    Unit first;
    if (!w.next(first)) {
        return 0;
    }
    uint64_t total = first.size;
    for (std::size_t k = w.span_; k < w.spans_.size(); ++k) {
        const RecordedSpan& r = w.spans_[k];
        const int64_t to = std::min(w.toMs_, r.end * 1000);
        if (k == w.span_) {
            total += SpanBytes(r, w.fromMs_, to, w.pass_, w.unit_);
        } else {
            const int64_t from = std::max(w.fromMs_, r.begin * 1000);
            total += SpanBytes(r, from, to, (from - r.begin * 1000) / r.source->loopMs(), 0);
        }
    }
    return total;
}

bool RangeWalk::next(Unit& unit) {
    while (span_ < spans_.size()) {
        const RecordedSpan& r = spans_[span_];
        const PacedStream& s = *r.source;
        const int64_t beginMs = r.begin * 1000;
        int64_t from = std::max(fromMs_, beginMs);
        const int64_t to = std::min(toMs_, r.end * 1000);
        if (!positioned_) {
            // straight to the pass holding the range's start
            pass_ = (from - beginMs) / s.loopMs();
            unit_ = 0;
            positioned_ = true;
            if (startKey_) {
                const int64_t passMs = beginMs + pass_ * s.loopMs();
                for (std::size_t i = 0; i < s.unitCount() && passMs + s.dueMs(i) <= from; ++i) {
                    if (startKey_(s, i)) {
                        unit_ = i;
                    }
                }
                startKey_ = nullptr;
                fromMs_ = std::min(from, passMs + s.dueMs(unit_));
                from = fromMs_;
            }
        }
        while (unit_ < s.unitCount()) {
            const std::size_t i = unit_++;
            const int64_t at = beginMs + pass_ * s.loopMs() + s.dueMs(i);
            if (at >= to) {
                break;
            }
            if (at < from) {
                continue;
            }
            const std::size_t offset = s.unitOffset(i);
            const std::size_t end = i + 1 < s.unitCount() ? s.unitOffset(i + 1) : s.bodySize();
            unit = Unit{s.body() + offset, end - offset, at, pass_ * s.loopMs(), span_};
            return true;
        }
        if (unit_ >= s.unitCount() && beginMs + (pass_ + 1) * s.loopMs() < to) {
            ++pass_;
            unit_ = 0;
            continue;
        }
        ++span_;
        positioned_ = false;
    }
    return false;
}

}  // namespace vendorsim
