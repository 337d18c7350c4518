#pragma once

// Program streams made by hand for tests: units one by one (PsBuilder), and
// small Hikvision-style streams built from them (the 40-byte "IMKH" header,
// then one pack per frame: pack header, a stream map before key frames, the
// payload in PES packets with a PTS). Times are chosen freely, so a test can
// make the clock jump.

#include <cstdint>
#include <string>
#include <vector>

#include <pstest/media_sample.h>

namespace pstest {

// Builds program-stream units.
class PsBuilder {
public:
    PsBuilder& pack(uint64_t scrBase, int stuffing = 0);
    PsBuilder& systemHeader();
    // stream map whose first entry has the given stream type
    PsBuilder& map(uint8_t firstStreamType);
    PsBuilder& pes(uint8_t id, const std::vector<uint8_t>& payload, int64_t pts = -1);
    PsBuilder& raw(const std::vector<uint8_t>& bytes);
    // a padding packet of `size` bytes: enough bytes behind the last pack
    // header for it to be examined
    PsBuilder& padding(size_t size = 200);
    std::vector<uint8_t> bytes;
};

struct PsFrame {
    int64_t timeMs;
    std::vector<uint8_t> payload;
    bool key = false;
    uint8_t streamId = 0xE0;  // 0xC0 for audio
};

std::vector<uint8_t> MakeHikStream(const std::vector<PsFrame>& frames);

// 14-byte MPEG-2 pack header whose SCR base is timeMs * 90.
std::vector<uint8_t> PackHeader(int64_t timeMs);

// A stand-in H.264 access unit: a start code, an IDR (key) or non-IDR slice
// NAL header, then `size` bytes that carry `index` so frames can be told
// apart (no 00 00 sequences, so no start code is imitated).
std::vector<uint8_t> FakeAccessUnit(bool key, int index, std::size_t size);

// frames at 25 per second from startMs, a key frame every `gop`
std::vector<PsFrame> FakeVideo(int count, int64_t startMs = 0, int gop = 25, std::size_t size = 1500);

// Real pictures as a recorder writes them, through our Hikvision-style muxer:
// the 40-byte header, then one pack per unit, stepMs apart from firstMs.
std::vector<uint8_t> MuxHikStream(const std::vector<AccessUnit>& units, int width, int height, int64_t firstMs = 0,
                                  int64_t stepMs = 40);
// The same through any of our muxers (a PsMuxerKind).
std::vector<uint8_t> MuxStream(int kind, const std::vector<AccessUnit>& units, int width, int height,
                               int64_t firstMs = 0, int64_t stepMs = 40);

}  // namespace pstest
