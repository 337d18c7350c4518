#pragma once

// Recorder streams in our DHAV framing, made in the test from access units
// (the test clip's, or pictures encoded by FFmpeg): one video frame per unit,
// 40 ms apart, key frames marked as the units are.

#include <cstdint>
#include <vector>

#include <dhav/dhav_frame.h>
#include <pstest/media_sample.h>

namespace dhavtest {

// The clock starts at 2024-05-01 10:00:00 UTC, as dhav_pack's does.
inline std::vector<uint8_t> packDhav(const std::vector<pstest::AccessUnit>& units) {
    std::vector<uint8_t> out;
    const int64_t startMs = int64_t(1714557600) * 1000;
    for (std::size_t i = 0; i < units.size(); ++i) {
        dhav::FrameHeader h;
        h.type = dhav::kVideoFrame;
        h.subType = units[i].key ? dhav::kKeyFrame : dhav::kOtherFrame;
        const int64_t ms = startMs + int64_t(i) * 40;
        h.seconds = uint32_t(ms / 1000);
        h.millis = uint16_t(ms % 1000);
        h.sequence = uint32_t(i);
        dhav::AppendFrame(out, h, units[i].bytes.data(), units[i].bytes.size());
    }
    return out;
}

}  // namespace dhavtest
