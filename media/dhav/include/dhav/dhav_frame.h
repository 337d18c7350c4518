#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dhav {

// One frame of our framing: a 24-byte header, then the payload (H.264 in
// Annex B form for video). Numbers are little endian:
//
//   0  "DHAV"
//   4  frame type (1 video, 2 audio)
//   5  sub type (0 key frame, 1 other)
//   6  milliseconds of the time stamp (0 to 999, 16 bits)
//   8  seconds of the time stamp (32 bits, e.g. since the epoch)
//  12  sequence number (32 bits, +1 per frame, wraps)
//  16  payload length (32 bits, at most kMaxPayload)
//  20  video codec (0 H.264, 1 H.265; 0 in audio frames)
//  21  two bytes of zero
//  23  check: the sum of bytes 0 to 22, modulo 256
const std::size_t kHeaderSize = 24;
// A frame announcing more is taken for damage and skipped (see DhavReader).
const uint32_t kMaxPayload = 4u << 20;

enum FrameType : uint8_t { kVideoFrame = 1, kAudioFrame = 2 };
enum SubType : uint8_t { kKeyFrame = 0, kOtherFrame = 1 };
enum VideoCodec : uint8_t { kCodecH264 = 0, kCodecH265 = 1 };

struct FrameHeader {
    uint8_t type = kVideoFrame;
    uint8_t subType = kKeyFrame;
    uint32_t seconds = 0;
    uint16_t millis = 0;
    uint32_t sequence = 0;
    uint32_t length = 0;
    uint8_t codec = kCodecH264;

    // Milliseconds of the time stamp, in 64 bits: seconds since the epoch
    // times 1000 do not fit in 32.
    int64_t timeMs() const { return int64_t(seconds) * 1000 + millis; }
};

// Appends one frame; header.length is taken from size. False (nothing
// appended) when size is above kMaxPayload, millis above 999 or the codec is
// none of VideoCodec.
bool AppendFrame(std::vector<uint8_t>& out, FrameHeader header, const uint8_t* payload, std::size_t size);

// Reads the header at p (kHeaderSize bytes): false when the magic, the check,
// the millisecond field, the codec, the zero bytes or the length bound do not
// hold.
bool ParseHeader(const uint8_t* p, FrameHeader& header);

}  // namespace dhav
