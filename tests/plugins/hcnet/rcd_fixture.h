#pragma once

// A recorder with recordings on every channel for the record tests: port 8002
// answers searches at once, port 8003 says "still searching" three times
// before each record. The recordings of each channel:
//   2024-05-01 10:00:00 - 10:10:00 and 2024-05-01 11:00:00 - 11:00:03,
// both of the two-second stream `clip_` (25 frames a second), looping.

#include <cstdint>
#include <string>
#include <vector>

#include <ov/contracts.h>
#include <ov/ovsms_records.h>

#include "sim_fixture.h"

namespace hiktest {

class RcdTest : public SimTest {
protected:
    void SetUp() override;
    std::vector<uint8_t> stream() override;

    // "2024-05-01 hh:mm:ss"
    static OV::DevTime At(int hour, int minute, int second);

    // the stream file's header, and its packs of the first and second second
    // as the pass through the file that begins `passMs` into the recording
    // sends them (the clock moved on by passMs)
    std::vector<uint8_t> header() const;
    std::vector<uint8_t> firstSecond(int64_t passMs = 0) const;
    std::vector<uint8_t> secondSecond(int64_t passMs = 0) const;

    std::vector<uint8_t> clip_;
    std::size_t firstSecondEnd_ = 0;  // offset of the second second's first pack
};

}  // namespace hiktest
