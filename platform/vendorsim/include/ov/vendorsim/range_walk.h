#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <ov/vendorsim/paced_stream.h>

namespace vendorsim {

// A recording of a channel as a range reads it. The stream file's clock runs
// from the recording's begin; a recording longer than the file plays it again
// from its first unit.
struct RecordedSpan {
    int64_t begin;  // seconds
    int64_t end;    // seconds, after begin
    std::shared_ptr<const PacedStream> source;
};

// A make's recordings (begin, end and a source implementing PacedStream) as spans.
template <class Recording>
std::vector<RecordedSpan> SpansOf(const std::vector<Recording>& recordings) {
    std::vector<RecordedSpan> spans;
    spans.reserve(recordings.size());
    for (const Recording& r : recordings) {
        spans.push_back(RecordedSpan{r.begin, r.end, r.source});
    }
    return spans;
}

// The units (packs, frames) a recorder sends for a time range of a channel's
// recordings, in time order, read one by one without holding the range. Each
// make frames and retimes what it sends from them.
class RangeWalk {
public:
    struct Unit {
        const uint8_t* data;  // the unit as the file holds it
        std::size_t size;
        int64_t atMs;      // recorder time the unit is due, ms
        int64_t passMs;    // how far the passes through the file before this one moved its clock
        std::size_t span;  // which of the range's recordings holds it, counted from 0
    };
    // Whether unit `index` of a stream is one a picture can start from.
    typedef std::function<bool(const PacedStream& stream, std::size_t index)> KeyUnit;

    // Spans must be sorted by begin and must not overlap.
    RangeWalk(std::vector<RecordedSpan> spans, int64_t fromMs, int64_t toMs);

    // False after the last unit.
    bool next(Unit& unit);
    bool empty() const;
    // The stream header of the recording holding the range's first unit
    // (null when it has none or the range holds no unit).
    const uint8_t* header() const;
    int64_t fromMs() const { return fromMs_; }
    int64_t toMs() const { return toMs_; }
    // The same range from `atMs` on (clamped into it), starting at the last
    // key unit at or before that point, so that the first picture decodes.
    RangeWalk from(int64_t atMs, KeyUnit key) const;
    // Bytes of the units still to come. Passes through a file that lie
    // wholly inside the range count without being walked, so that sizing a
    // recording of days takes no longer than one of minutes.
    uint64_t bytes() const;

private:
    // Only the spans the range touches.
    std::vector<RecordedSpan> spans_;
    int64_t fromMs_;
    int64_t toMs_;
    std::size_t span_ = 0;
    int64_t pass_ = 0;
    std::size_t unit_ = 0;
    bool positioned_ = false;
    KeyUnit startKey_;  // until positioned in the first span
};

}  // namespace vendorsim
