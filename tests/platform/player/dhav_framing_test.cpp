// The engine's DHAV framing: pictures found in pieces of any cut, audio and
// damage passed over, and the file index a seek enters by. Frames made with
// the DHAV writer from short payloads (the bytes need not decode here).
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <vector>

#include <dhav/dhav_frame.h>

#include "dhav_framer.h"
#include "file_index.h"

namespace {

struct Seen {
    std::vector<uint8_t> bytes;
    int64_t timeMs;
    bool operator==(const Seen& o) const { return bytes == o.bytes && timeMs == o.timeMs; }
};

void append(std::vector<uint8_t>& out, uint8_t type, uint8_t sub, uint32_t ms, std::vector<uint8_t> payload) {
    dhav::FrameHeader h;
    h.type = type;
    h.subType = sub;
    h.seconds = 1714557600 + ms / 1000;
    h.millis = uint16_t(ms % 1000);
    ASSERT_TRUE(dhav::AppendFrame(out, h, payload.data(), payload.size()));
}

// Key video at 0 ms, audio, damage, video at 40 ms, key video at 80 ms,
// video at 120 ms.
std::vector<uint8_t> sample() {
    std::vector<uint8_t> s;
    append(s, dhav::kVideoFrame, dhav::kKeyFrame, 0, {0, 0, 0, 1, 0x65, 1});
    append(s, dhav::kAudioFrame, dhav::kKeyFrame, 20, {9, 9, 9});
    s.insert(s.end(), {'D', 'H', 'A', 'V', 0xEE, 0x01});  // a header cut short by damage
    append(s, dhav::kVideoFrame, dhav::kOtherFrame, 40, {0, 0, 0, 1, 0x41, 2});
    append(s, dhav::kVideoFrame, dhav::kKeyFrame, 80, std::vector<uint8_t>(5000, 3));
    append(s, dhav::kVideoFrame, dhav::kOtherFrame, 120, {0, 0, 0, 1, 0x41, 4});
    return s;
}

std::vector<Seen> frame(const std::vector<uint8_t>& stream, const std::vector<std::size_t>& cuts) {
    std::vector<Seen> seen;
    ovplay::DhavFramer framer([&](const ovplay::CodedPicture& p) {
        EXPECT_EQ(ovplay::VideoCodec::H264, p.codec);
        seen.push_back(Seen{std::vector<uint8_t>(p.data, p.data + p.length), p.timeMs});
    });
    std::size_t at = 0;
    for (std::size_t cut : cuts) {
        framer.feed(stream.data() + at, cut - at);
        framer.inputEnds();
        at = cut;
    }
    framer.feed(stream.data() + at, stream.size() - at);
    framer.flush();
    return seen;
}

TEST(DhavFramingTest, PicturesAreTheSameWholeInRandomPiecesAndByteByByte) {
    const std::vector<uint8_t> stream = sample();
    const std::vector<Seen> whole = frame(stream, {});
    ASSERT_EQ(4u, whole.size());
    const int64_t base = int64_t(1714557600) * 1000;
    EXPECT_EQ(base, whole[0].timeMs);
    EXPECT_EQ(base + 40, whole[1].timeMs);
    EXPECT_EQ(5000u, whole[2].bytes.size());
    EXPECT_EQ(base + 120, whole[3].timeMs);

    std::mt19937 random(7);
    for (int run = 0; run < 20; ++run) {
        std::vector<std::size_t> cuts;
        for (std::size_t at = 0; (at += 1 + random() % 700) < stream.size();) {
            cuts.push_back(at);
        }
        EXPECT_EQ(whole, frame(stream, cuts)) << run;
    }
    std::vector<std::size_t> bytes;
    for (std::size_t i = 1; i < stream.size(); ++i) {
        bytes.push_back(i);
    }
    EXPECT_EQ(whole, frame(stream, bytes));
}

TEST(DhavFramingTest, FileIndexEntersAtKeyFramesAndTimesTheWholeFile) {
    const std::vector<uint8_t> stream = sample();
    std::FILE* file = std::tmpfile();
    ASSERT_NE(nullptr, file);
    std::fwrite(stream.data(), 1, stream.size(), file);
    ovplay::FileIndex index;
    const int64_t size = int64_t(stream.size());
    ASSERT_TRUE(index.build(file, size, ovplay::Framing::Dhav));
    const int64_t base = int64_t(1714557600) * 1000;
    EXPECT_EQ(base, index.firstMs());
    // four pictures 40 ms apart: the last one lasts one interval too
    EXPECT_EQ(160, index.durationMs());
    ASSERT_EQ(2u, index.keys().size());
    EXPECT_EQ(0, index.keys()[0].offset);
    // the second key frame begins where its header does
    const int64_t second = index.keys()[1].offset;
    ASSERT_LT(std::size_t(second) + 4, stream.size());
    EXPECT_EQ('D', stream[std::size_t(second)]);
    EXPECT_EQ(dhav::kKeyFrame, stream[std::size_t(second) + 5]);
    EXPECT_EQ(base + 80, index.keys()[1].timeMs);
    EXPECT_EQ(second, index.keyAt(base + 100).offset);
    EXPECT_EQ(0, index.keyAt(base + 79).offset);

    // a file of another framing holds no frame
    ovplay::FileIndex asProgramStream;
    EXPECT_FALSE(asProgramStream.build(file, size, ovplay::Framing::ProgramStream));
    std::fclose(file);
}

}  // namespace
