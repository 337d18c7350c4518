#pragma once

// Made-up recorder streams in our DHAV framing for the tests of the second
// make's network library and plug-in: video frames 25 a second, a key frame
// at the start of every second, payloads of a size the test chooses filled
// with the frame's number, so that a test can tell the frames apart.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <dhav/dhav_frame.h>

namespace ovtest {

// Frame i is at firstSecond + i / 25 s and (i % 25) * 40 ms, with
// payloadBytes(i) bytes of value i.
inline std::vector<uint8_t> dhavSampleStream(int frames, uint32_t firstSecond,
                                             const std::function<std::size_t(int)>& payloadBytes) {
    std::vector<uint8_t> out;
    for (int i = 0; i < frames; ++i) {
        dhav::FrameHeader h;
        h.subType = i % 25 == 0 ? dhav::kKeyFrame : dhav::kOtherFrame;
        h.seconds = firstSecond + uint32_t(i / 25);
        h.millis = uint16_t(i % 25 * 40);
        h.sequence = uint32_t(i);
        const std::vector<uint8_t> payload(payloadBytes(i), uint8_t(i));
        dhav::AppendFrame(out, h, payload.data(), payload.size());
    }
    return out;
}

inline void writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f != nullptr) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

}  // namespace ovtest
