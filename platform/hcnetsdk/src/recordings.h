#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <hcnetsdk/hcnet_sdk.h>

#include <ov/vendorsim/civil_time.h>
#include <ov/vendorsim/range_walk.h>

#include "ps_source.h"

namespace hiksim {

// Recorder time (vendorsim::CivilSeconds) of a time record; false when a
// field is out of its range (day within its month).
inline bool toSeconds(const HcTime& time, int64_t& seconds) {
    return vendorsim::ToSeconds(vendorsim::FromRecord(time), seconds);
}
inline HcTime toHcTime(int64_t seconds) {
    return vendorsim::ToRecord<HcTime>(vendorsim::ToCivilTime(seconds));
}

// One recording of a channel. The stream file's clock runs from the
// recording's begin; a range longer than the file plays it again from its
// first pack.
struct Recording {
    int64_t begin;  // seconds
    int64_t end;    // seconds, after begin
    std::shared_ptr<const PsSource> source;
};

// The bytes a recorder sends for a time range, read block by block without
// holding the range: the header of the first recording the range touches,
// then every pack due inside the range in time order (one block per pack).
// The program-stream clock of what is sent never goes back: a later pass
// through a file moves the file's clock on by the passes before, and a later
// recording's clock goes on one picture after the last pack of the one
// before, gaps between recordings left out, as one file of it plays.
class RangeCursor {
public:
    // data stays valid until the next call of next()
    struct Block {
        const uint8_t* data;
        std::size_t size;
        int64_t atMs;  // recorder time the pack is due, ms
    };

    // Recordings must be sorted by begin and must not overlap.
    RangeCursor(const std::vector<Recording>& recordings, int64_t fromMs, int64_t toMs);

    // Null when the range holds no pack.
    const uint8_t* header() const { return walk_.header(); }
    bool next(Block& block);
    int64_t fromMs() const { return walk_.fromMs(); }
    int64_t toMs() const { return walk_.toMs(); }
    // The same range begun at the key pack (one opening with a system header
    // or stream map) at or before its start, so that its first picture
    // decodes: what a recorder hands out for a download.
    RangeCursor fromKeyPack() const;
    // Header and packs still to come, counted without reading them through.
    uint64_t bytes() const;

private:
    explicit RangeCursor(vendorsim::RangeWalk walk) : walk_(std::move(walk)) {}

    vendorsim::RangeWalk walk_;
    std::vector<uint8_t> retimed_;
    // the clock of what was sent, so that the next recording goes on from it
    std::size_t span_ = 0;
    int64_t spanShiftMs_ = 0;  // added to a pass's clock in the current recording
    bool shiftPending_ = false;
    bool sent_ = false;
    int64_t lastClockMs_ = 0;  // as sent
    int64_t lastAtMs_ = 0;
    int64_t stepMs_ = 40;  // between the last two packs sent
};

// Header and blocks of a range.
uint64_t rangeBytes(const RangeCursor& range);

// Bytes of a whole recording as a search reports them (header included).
uint64_t recordingBytes(const Recording& recording);

}  // namespace hiksim
