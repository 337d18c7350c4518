#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <dhnetsdk/dhnet_sdk.h>

#include <ov/vendorsim/civil_time.h>
#include <ov/vendorsim/range_walk.h>

#include "dhav_source.h"

namespace dhsim {

// The first year the recorder's clock knows: its time records count from 1970.
const uint32_t kFirstYear = 1970;

// Recorder time (vendorsim::CivilSeconds) of a time record; false when a
// field is out of its range (day within its month, year from kFirstYear).
inline bool toSeconds(const DhTime& time, int64_t& seconds) {
    return vendorsim::ToSeconds(vendorsim::FromRecord(time), seconds, kFirstYear);
}
inline DhTime toDhTime(int64_t seconds) {
    return vendorsim::ToRecord<DhTime>(vendorsim::ToCivilTime(seconds));
}

// One recording of a channel. The stream file's clock runs from the
// recording's begin; a recording longer than the file plays it again from its
// first frame.
struct Recording {
    int64_t begin;  // seconds
    int64_t end;    // seconds, after begin
    std::shared_ptr<const DhavSource> source;
    uint8_t flag = 0;  // the search record's flag byte
};

// The bytes a recorder sends for a time range, frame by frame without holding
// the range: every frame due inside the range in time order, its time stamp
// rewritten to the recorder time it is due at, so that the clock of what is
// sent runs on across passes through a file and across recordings.
class RangeCursor {
public:
    // data stays valid until the next call of next()
    struct Block {
        const uint8_t* data;
        std::size_t size;
        int64_t atMs;  // recorder time the frame is due, ms
        bool key;
    };

    // Recordings must be sorted by begin and must not overlap.
    RangeCursor(const std::vector<Recording>& recordings, int64_t fromMs, int64_t toMs);

    // False after the last frame.
    bool next(Block& block);
    bool empty() const { return walk_.empty(); }
    int64_t fromMs() const { return walk_.fromMs(); }
    int64_t toMs() const { return walk_.toMs(); }
    // The same range from `atMs` on (clamped into it), starting at the key
    // frame at or before that point, so that the first picture decodes.
    RangeCursor from(int64_t atMs) const;
    // Bytes of the frames still to come, counted without reading them through.
    uint64_t bytes() const { return walk_.bytes(); }

private:
    explicit RangeCursor(vendorsim::RangeWalk walk) : walk_(std::move(walk)) {}

    vendorsim::RangeWalk walk_;
    std::vector<uint8_t> retimed_;
};

// Bytes of a range.
uint64_t rangeBytes(const RangeCursor& range);

}  // namespace dhsim
