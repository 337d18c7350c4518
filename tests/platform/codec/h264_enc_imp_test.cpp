/*
 * Tests the H.264 encoder from AVC::CreateH264Enc. SetOutput installs the packet receiver, and
 * each Encode call pushes one picture through it before returning. encodeAt makes a run of
 * moving-pattern pictures with millisecond time stamps and collects their packets, which are
 * checked for key-frame spacing and NAL order. Other tests cover repeated or falling time stamps,
 * odd sizes, refused sizes and frames, and a missing or throwing receiver. The last test checks
 * the colour description in the stream, read back both by AVC's own decoder and by ffprobe run as
 * a separate process.
 */
#include <ov/avc/h264_enc.h>
#include <ov/avc/stream_dec.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "encoded_clip.h"
#include "h264_nal.h"
#include "yuv_image.h"

namespace {

using ovtest::EncodedPacket;

// NAL unit type values from H.264: sequence parameter set, picture parameter set and IDR slice.
constexpr int kSps = 7;
constexpr int kPps = 8;
constexpr int kIdr = 5;

// The colour range ffprobe reads from an H.264 access unit: "pc", "tv" or "unknown".
std::string probedRange(const std::vector<std::uint8_t>& accessUnit) {
    // The access unit goes to a temporary file, named with the process id, for ffprobe to read.
    const std::string path = testing::TempDir() + "h264_enc_colour_" + std::to_string(getpid()) + ".h264";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(accessUnit.data()), static_cast<std::streamsize>(accessUnit.size()));
    const std::string command =
        "ffprobe -v error -show_entries stream=color_range -of default=nw=1:nk=1 '" + path + "'";
    std::string out;
    // If the command cannot start, the result stays empty and matches none of the expected names.
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char line[64];
        while (std::fgets(line, sizeof line, pipe)) {
            out += line;
        }
        pclose(pipe);
    }
    std::remove(path.c_str());
    // Trailing line ends are stripped so the result compares equal to a bare name.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) {
        out.pop_back();
    }
    return out;
}

// Returns no packets if the encoder cannot be made, which the callers' size checks then report.
std::vector<EncodedPacket> encodeAt(int fps, int count, int width = 320, int height = 180) {
    auto enc = AVC::CreateH264Enc(width, height);
    std::vector<EncodedPacket> packets;
    if (!enc) {
        return packets;
    }
    EXPECT_EQ(enc->SetOutput([&](AVC::Packet* p) {
        // Keeps its own copy of each packet's bytes, with its pts and key flag.
        packets.push_back({std::vector<std::uint8_t>(p->data, p->data + p->size), p->pts, p->key});
    }),
              0);
    for (int i = 0; i < count; ++i) {
        ovtest::YuvImage img = ovtest::movingPattern(width, height, i);
        // Stamps are whole milliseconds rounded down: at 30 fps picture 1 is at 33 and picture 60
        // at 2000.
        AVC::DecFrame f = ovtest::frameOf(img, static_cast<std::int64_t>(i) * 1000 / fps);
        const size_t before = packets.size();
        EXPECT_EQ(enc->Encode(&f), 0);
        // zero latency: the picture's packet is out before Encode returns
        EXPECT_EQ(packets.size(), before + 1);
    }
    return packets;
}

TEST(H264EncTest, KeyFrameEveryTwoSecondsBeginsWithSpsThenPps) {
    struct Case {
        int fps;
        int count;
        std::vector<std::int64_t> keys;
    };
    // key frames follow the time stamps, whatever the frame rate
    const Case cases[] = {
        {25, 130, {0, 2000, 4000}},
        {10, 45, {0, 2000, 4000}},
        {30, 121, {0, 2000, 4000}},
    };
    // The counts let the last picture reach 4000. At 30 fps picture 120 is exactly 4000, so 121
    // pictures give three keys. At 25 fps the keys are pictures 0, 50 and 100, and at 10 fps
    // pictures 0, 20 and 40.
    for (const Case& c : cases) {
        std::vector<EncodedPacket> packets = encodeAt(c.fps, c.count);
        ASSERT_EQ(packets.size(), static_cast<size_t>(c.count));
        std::vector<std::int64_t> keys;
        for (size_t i = 0; i < packets.size(); ++i) {
            const EncodedPacket& p = packets[i];
            EXPECT_EQ(p.pts, static_cast<std::int64_t>(i) * 1000 / c.fps);
            ASSERT_TRUE(ovtest::startsWithStartCode(p.bytes.data(), static_cast<int>(p.bytes.size())));
            std::vector<int> types = ovtest::nalTypes(p.bytes.data(), static_cast<int>(p.bytes.size()));
            ASSERT_FALSE(types.empty());
            if (p.key) {
                keys.push_back(p.pts);
                // A key packet must start with SPS, then PPS, and carry an IDR slice.
                ASSERT_GE(types.size(), 3u);
                EXPECT_EQ(types[0], kSps) << "key frame at " << p.pts;
                EXPECT_EQ(types[1], kPps) << "key frame at " << p.pts;
                EXPECT_NE(std::find(types.begin(), types.end(), kIdr), types.end());
            } else {
                // Other packets carry neither an SPS nor an IDR slice.
                EXPECT_EQ(std::find(types.begin(), types.end(), kSps), types.end());
                EXPECT_EQ(std::find(types.begin(), types.end(), kIdr), types.end());
            }
        }
        EXPECT_EQ(keys, c.keys) << c.fps << " fps";
    }
}

TEST(H264EncTest, TimeStampsThatDoNotIncreaseStillEncode) {
    auto enc = AVC::CreateH264Enc(64, 64);
    ASSERT_TRUE(enc);
    std::vector<std::int64_t> pts;
    enc->SetOutput([&](AVC::Packet* p) { pts.push_back(p->pts); });
    ovtest::YuvImage img = ovtest::movingPattern(64, 64, 0);
    // 100 repeats and 90 goes back. As expected below, each comes out one above the previous
    // output (101, then 102), while 140 is kept.
    for (std::int64_t t : {100, 100, 90, 140}) {
        AVC::DecFrame f = ovtest::frameOf(img, t);
        EXPECT_EQ(enc->Encode(&f), 0);
    }
    EXPECT_EQ(pts, (std::vector<std::int64_t>{100, 101, 102, 140}));
}

TEST(H264EncTest, OddSizeLosesItsLastRowAndColumn) {
    // 161x91 comes back as 160x90, one row and one column fewer.
    auto picture = ovtest::encodeAndDecode(ovtest::movingPattern(161, 91, 0));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Width(), 160);
    EXPECT_EQ(picture->Height(), 90);
}

TEST(H264EncTest, BadSizesAndFramesAreRefused) {
    // Sides of 0, 1, a negative value or 8194 are refused.
    for (auto [w, h] : {std::pair{0, 0}, {1, 100}, {100, 1}, {-2, 4}, {8194, 100}, {100, 8194}}) {
        EXPECT_FALSE(AVC::CreateH264Enc(w, h)) << w << "x" << h;
    }
    auto enc = AVC::CreateH264Enc(64, 48);
    ASSERT_TRUE(enc);
    int packets = 0;
    enc->SetOutput([&](AVC::Packet*) { ++packets; });
    ovtest::YuvImage img = ovtest::movingPattern(64, 48, 0);
    ovtest::YuvImage other = ovtest::movingPattern(64, 50, 0);
    // Each of these gives -1 and no packet: a null frame, a frame two rows taller than the
    // encoder, a missing third plane, and a luma stride of 32 below the width of 64.
    EXPECT_EQ(enc->Encode(nullptr), -1);
    AVC::DecFrame wrongSize = ovtest::frameOf(other, 0);
    EXPECT_EQ(enc->Encode(&wrongSize), -1);
    AVC::DecFrame noPlane = ovtest::frameOf(img, 0);
    noPlane.data[2] = nullptr;
    EXPECT_EQ(enc->Encode(&noPlane), -1);
    AVC::DecFrame shortRows = ovtest::frameOf(img, 0);
    shortRows.linesize[0] = 32;
    EXPECT_EQ(enc->Encode(&shortRows), -1);
    EXPECT_EQ(packets, 0);
    AVC::DecFrame good = ovtest::frameOf(img, 0);
    // After the refusals the encoder still works: one good frame gives one packet.
    EXPECT_EQ(enc->Encode(&good), 0);
    EXPECT_EQ(packets, 1);
}

TEST(H264EncTest, OutputMayBeMissingOrThrow) {
    auto enc = AVC::CreateH264Enc(64, 48);
    ASSERT_TRUE(enc);
    ovtest::YuvImage img = ovtest::movingPattern(64, 48, 0);
    AVC::DecFrame f = ovtest::frameOf(img, 0);
    EXPECT_EQ(enc->Encode(&f), 0);  // no output set: dropped
    enc->SetOutput([](AVC::Packet*) { throw std::runtime_error("receiver failed"); });
    f.pts = 40;
    // The receiver's exception passes out of Encode.
    EXPECT_THROW(enc->Encode(&f), std::runtime_error);
    std::vector<std::int64_t> pts;
    enc->SetOutput([&](AVC::Packet* p) { pts.push_back(p->pts); });
    f.pts = 80;
    EXPECT_EQ(enc->Encode(&f), 0);
    // Only the packet made after the new receiver was set reaches it.
    EXPECT_EQ(pts, (std::vector<std::int64_t>{80}));
}

// A re-encoded channel says what its source says about colour: the decoder
// (ours or any player) reads the same range, matrix, primaries and transfer
// back from the stream. A change of colour mid-stream starts a new IDR
// picture with the new description.
TEST(H264EncTest, StreamCarriesTheSourcesColourDescription) {
    using AVC::ColourInfo;
    const ColourInfo cases[] = {
        {0, 0, 0, 0},   // unspecified stays unspecified
        {1, 1, 1, 1},   // BT.709 video range, what HD cameras send
        {2, 5, 5, 6},   // full-range BT.601 (625 lines), as from a JPEG camera
        {1, 6, 6, 6},   // BT.601 (525 lines) video range
        {1, 9, 9, 14},  // BT.2020
    };
    // AVC's own H.264 decoder reads each packet back.
    const AVC::DecOpt opt{AVC::CODEC_ID_H264, 0, 0};
    auto dec = AVC::CreateDec(&opt);
    auto enc = AVC::CreateH264Enc(64, 48);
    ASSERT_TRUE(dec);
    ASSERT_TRUE(enc);
    std::vector<EncodedPacket> packets;
    enc->SetOutput([&](AVC::Packet* p) {
        packets.push_back({std::vector<std::uint8_t>(p->data, p->data + p->size), p->pts, p->key});
    });
    int picture = 0;
    for (const ColourInfo& colour : cases) {
        // two pictures each: the second must not start another IDR picture
        for (int i = 0; i < 2; ++i, ++picture) {
            const ovtest::YuvImage img = ovtest::movingPattern(64, 48, picture);
            AVC::DecFrame f = ovtest::frameOf(img, picture * 40);
            f.colour = colour;
            packets.clear();
            ASSERT_EQ(enc->Encode(&f), 0);
            ASSERT_EQ(packets.size(), 1u);
            // A new colour description makes the first picture of each case a key packet. The
            // second picture has the same description and is not a key packet.
            EXPECT_EQ(packets[0].key, i == 0 ? 1 : 0) << "matrix " << colour.matrix << " picture " << i;
            auto decoded = dec->Decode(packets[0].bytes.data(), static_cast<std::int32_t>(packets[0].bytes.size()));
            ASSERT_TRUE(decoded);
            const ColourInfo got = decoded->Frame()->colour;
            // For matrix, primaries and transfer, H.264 uses 2 for unspecified, so 0 and 2 are
            // treated as the same.
            auto orUnspecified = [](std::int32_t v) { return v == 0 ? 2 : v; };
            // our decoder brings full range to video range and says so; ffprobe tells what the stream says
            EXPECT_EQ(got.range, colour.range == AVC::COLOUR_RANGE_FULL ? AVC::COLOUR_RANGE_VIDEO : colour.range);
            if (i == 0) {
                // Indexed by the range value 0, 1 or 2 to give ffprobe's name for it.
                const char* said[] = {"unknown", "tv", "pc"};
                EXPECT_EQ(probedRange(packets[0].bytes), said[colour.range]) << "matrix " << colour.matrix;
            }
            EXPECT_EQ(orUnspecified(got.matrix), orUnspecified(colour.matrix));
            EXPECT_EQ(orUnspecified(got.primaries), orUnspecified(colour.primaries));
            EXPECT_EQ(orUnspecified(got.transfer), orUnspecified(colour.transfer));
        }
    }
}

}  // namespace
