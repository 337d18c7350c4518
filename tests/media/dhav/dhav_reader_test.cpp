/*
 * DhavReader takes a byte stream in pieces of any size through feed and hands out each complete
 * frame through next, as a header plus a pointer to its payload. AppendFrame writes one frame and
 * ParseHeader reads one header. The tests check that piece size never changes the frames read and
 * that the writer's bytes match worked examples. They check that a frame with a bad check byte or
 * an over-long length is dropped while later frames are still found, and that the writer refuses
 * what the reader would reject.
 */
#include <dhav/dhav_frame.h>
#include <dhav/dhav_reader.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Got {
    dhav::FrameHeader header;
    std::vector<uint8_t> payload;
};

// Header length is left out; equal payloads already imply it.
bool operator==(const Got& a, const Got& b) {
    return a.header.type == b.header.type && a.header.subType == b.header.subType &&
           a.header.seconds == b.header.seconds && a.header.millis == b.header.millis &&
           a.header.sequence == b.header.sequence && a.header.codec == b.header.codec && a.payload == b.payload;
}

// Feeds the stream in pieces of the given sizes (cycled), taking every frame
// after each feed.
std::vector<Got> readAll(const std::vector<uint8_t>& stream, const std::vector<std::size_t>& pieces,
                         uint64_t* skipped = nullptr) {
    dhav::DhavReader reader;
    std::vector<Got> got;
    std::size_t pos = 0;
    // Piece sizes repeat in a cycle, and the last piece is clipped to what is left. After each
    // feed, every complete frame is drained, so a frame split across feeds must wait for its
    // remaining bytes.
    for (std::size_t i = 0; pos < stream.size(); ++i) {
        const std::size_t n = std::min(pieces[i % pieces.size()], stream.size() - pos);
        reader.feed(stream.data() + pos, n);
        pos += n;
        dhav::DhavReader::Frame f;
        while (reader.next(f)) {
            // The payload is copied so each Got owns its bytes.
            got.push_back(Got{f.header, std::vector<uint8_t>(f.payload, f.payload + f.header.length)});
        }
    }
    if (skipped != nullptr) {
        *skipped = reader.skippedBytes();
    }
    return got;
}

// Twenty frames: audio at 3, 10 and 17, a key frame every fifth, and H.265 on odd video frames,
// all within one second with millis stepping by 40. Payload sizes are i*37 mod 300, so frame 0 is
// empty and frame 9 holds 33 bytes.
std::vector<uint8_t> sampleStream(std::vector<Got>& frames) {
    std::vector<uint8_t> stream;
    for (uint32_t i = 0; i < 20; ++i) {
        Got g;
        g.header.type = i % 7 == 3 ? dhav::kAudioFrame : dhav::kVideoFrame;
        g.header.subType = i % 5 == 0 ? dhav::kKeyFrame : dhav::kOtherFrame;
        g.header.seconds = 1714557600u + i / 25;
        g.header.millis = uint16_t(i % 25 * 40);
        g.header.sequence = i;
        g.header.codec = g.header.type == dhav::kVideoFrame && i % 2 == 1 ? dhav::kCodecH265 : dhav::kCodecH264;
        // payloads that themselves hold "DHAV" must not confuse the reader
        g.payload.assign(i * 37 % 300, uint8_t(i));
        if (g.payload.size() > 8) {
            std::memcpy(g.payload.data() + 2, "DHAV", 4);
        }
        EXPECT_TRUE(dhav::AppendFrame(stream, g.header, g.payload.data(), g.payload.size()));
        // The expected header carries the payload length, as a header read back from a written
        // frame does.
        g.header.length = uint32_t(g.payload.size());
        frames.push_back(g);
    }
    return stream;
}

TEST(DhavReaderTest, WholeRandomAndByteWiseFeedsGiveTheSameFrames) {
    std::vector<Got> expected;
    const std::vector<uint8_t> stream = sampleStream(expected);
    std::mt19937 random(7);
    std::vector<std::size_t> randomPieces;
    for (int i = 0; i < 64; ++i) {
        randomPieces.push_back(1 + random() % 97);
    }
    for (const std::vector<std::size_t>& pieces :
         {std::vector<std::size_t>{stream.size()}, randomPieces, std::vector<std::size_t>{1}}) {
        // Starts at 1 so that the 0 checked below must come from skippedBytes.
        uint64_t skipped = 1;
        EXPECT_EQ(expected, readAll(stream, pieces, &skipped));
        EXPECT_EQ(0u, skipped);
    }
}

// The worked examples of platform/dhnetsdk/README.md: a key video frame at
// 1714557600 s + 40 ms, sequence 1, of H.264 (payload 00 00 00 01 65 88) and
// of H.265 (payload 00 00 00 01 26 01 AF, codec byte 1).
TEST(DhavReaderTest, WorkedExampleBytes) {
    const struct {
        uint8_t codec;
        std::vector<uint8_t> bytes;
    } examples[] = {
        {dhav::kCodecH264, {0x44, 0x48, 0x41, 0x56, 0x01, 0x00, 0x28, 0x00, 0xA0, 0x12, 0x32, 0x66, 0x01, 0x00, 0x00,
                            0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x9D, 0x00, 0x00, 0x00, 0x01, 0x65, 0x88}},
        {dhav::kCodecH265,
         {0x44, 0x48, 0x41, 0x56, 0x01, 0x00, 0x28, 0x00, 0xA0, 0x12, 0x32, 0x66, 0x01, 0x00, 0x00, 0x00,
          0x07, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x9F, 0x00, 0x00, 0x00, 0x01, 0x26, 0x01, 0xAF}},
    };
    for (const auto& example : examples) {
        SCOPED_TRACE(int(example.codec));
        // Everything past the header is payload; writing it back through AppendFrame must give the
        // same bytes.
        const std::size_t payload = example.bytes.size() - dhav::kHeaderSize;
        dhav::FrameHeader h;
        h.type = dhav::kVideoFrame;
        h.subType = dhav::kKeyFrame;
        h.seconds = 1714557600u;
        h.millis = 40;
        h.sequence = 1;
        h.codec = example.codec;
        std::vector<uint8_t> written;
        ASSERT_TRUE(dhav::AppendFrame(written, h, example.bytes.data() + dhav::kHeaderSize, payload));
        EXPECT_EQ(example.bytes, written);

        dhav::FrameHeader read;
        ASSERT_TRUE(dhav::ParseHeader(example.bytes.data(), read));
        // seconds * 1000 + millis: 1714557600 * 1000 + 40.
        EXPECT_EQ(1714557600040, read.timeMs());
        EXPECT_EQ(payload, read.length);
        EXPECT_EQ(example.codec, read.codec);
    }
}

TEST(DhavReaderTest, DamageIsSkippedUpToTheNextFrame) {
    std::vector<Got> expected;
    const std::vector<uint8_t> clean = sampleStream(expected);
    // junk before the first frame, a broken check in frame 1, an announced
    // length above the bound in frame 2: both frames are lost, the rest read
    std::vector<uint8_t> stream = {'x', 'D', 'H', 'A', 0, 'D'};
    const std::size_t base = stream.size();
    stream.insert(stream.end(), clean.begin(), clean.end());
    std::size_t offsets[3] = {0, 0, 0};
    for (int i = 1; i < 3; ++i) {
        // Each offset adds the previous frame's header and payload. Frame 0 is empty, so frame 1
        // starts at kHeaderSize and frame 2 starts 37 bytes after a further header.
        offsets[i] = offsets[i - 1] + dhav::kHeaderSize + expected[std::size_t(i - 1)].payload.size();
    }
    // Flips the low bit of frame 1's check byte, which, as the sum below shows, is the low byte of
    // the sum of the header's first 23 bytes.
    stream[base + offsets[1] + 23] ^= 0x01;
    uint8_t* second = &stream[base + offsets[2]];
    const uint32_t tooLong = dhav::kMaxPayload + 1;
    std::memcpy(second + 16, &tooLong, 4);  // little endian host
    // The check is recomputed after the length change so that frame 2 fails only on the length
    // bound.
    uint32_t sum = 0;
    for (int i = 0; i < 23; ++i) {
        sum += second[i];
    }
    second[23] = uint8_t(sum);

    // Frames 1 and 2 are lost; frame 0 and frames 3 to 19 remain.
    std::vector<Got> wanted(expected.begin(), expected.begin() + 1);
    wanted.insert(wanted.end(), expected.begin() + 3, expected.end());
    for (std::size_t piece : {stream.size(), std::size_t(1), std::size_t(13)}) {
        EXPECT_EQ(wanted, readAll(stream, {piece})) << piece;
    }
}

TEST(DhavReaderTest, WriterRefusesWhatTheReaderWouldReject) {
    std::vector<uint8_t> out;
    dhav::FrameHeader h;
    // A millis of 1000, a full second, is refused.
    h.millis = 1000;
    EXPECT_FALSE(dhav::AppendFrame(out, h, nullptr, 0));
    h.millis = 0;
    h.codec = 2;  // no such codec
    EXPECT_FALSE(dhav::AppendFrame(out, h, nullptr, 0));
    h.codec = dhav::kCodecH264;
    std::vector<uint8_t> big(dhav::kMaxPayload + 1);
    EXPECT_FALSE(dhav::AppendFrame(out, h, big.data(), big.size()));
    EXPECT_TRUE(out.empty());
    // A payload of exactly kMaxPayload is within the bound.
    EXPECT_TRUE(dhav::AppendFrame(out, h, big.data(), dhav::kMaxPayload));
}

}  // namespace
