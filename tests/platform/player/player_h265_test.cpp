// H.265 through the engine in both framings: the codec comes from the stream
// (a program stream's map, a DHAV frame's header), and the pictures, their
// clock, the file's time, speeds and seeks are those of H.264. Pictures are
// judged against FFmpeg's decode of the same units.
#include <ov/player/player.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <dhav/dhav_frame.h>
#include <mpegps/ps_muxer.h>

#include "player_capture.h"
#include "player_clip.h"

namespace {

using playertest::waitUntil;

using playertest::kClipHeight;
using playertest::kClipPictures;
using playertest::kClipWidth;

const std::vector<pstest::AccessUnit>& units() {
    static const std::vector<pstest::AccessUnit> made = playertest::clipUnitsH265();
    return made;
}

std::vector<uint8_t> programStream() {
    return pstest::MuxStream(PS_MUXER_HIK_H265, units(), kClipWidth, kClipHeight);
}

std::vector<uint8_t> dhavStream() {
    std::vector<uint8_t> out;
    for (std::size_t i = 0; i < units().size(); ++i) {
        dhav::FrameHeader h;
        h.subType = units()[i].key ? dhav::kKeyFrame : dhav::kOtherFrame;
        h.seconds = 1714557600u + uint32_t(i / 25);
        h.millis = uint16_t(i % 25 * 40);
        h.sequence = uint32_t(i);
        h.codec = dhav::kCodecH265;
        dhav::AppendFrame(out, h, units()[i].bytes.data(), units()[i].bytes.size());
    }
    return out;
}

struct Framing {
    const char* name;
    ovplay::Framing framing;
    std::vector<uint8_t> (*stream)();
};

const Framing kFramings[] = {
    {"program stream", ovplay::Framing::ProgramStream, programStream},
    {"DHAV", ovplay::Framing::Dhav, dhavStream},
};

// Played to the end at 16 times: every picture once, the file's time, the
// clock of the last picture; then a seek to the middle shows the key picture
// there, whose JPEG djpeg reads as FFmpeg decodes it.
TEST(PlayerH265Test, FilesPlaySeekAndCapture) {
    ASSERT_EQ(std::size_t(kClipPictures), units().size());
    for (const Framing& f : kFramings) {
        SCOPED_TRACE(f.name);
        const playertest::TempFile file(
            std::string("player_h265_test.") + (f.framing == ovplay::Framing::Dhav ? "dhav" : "ps"), f.stream());
        ovplay::Player player;
        ASSERT_TRUE(player.setFraming(f.framing));
        ASSERT_TRUE(player.openFile(file.path()));
        uint32_t seconds = 0;
        ASSERT_TRUE(player.fileTimeSeconds(&seconds));
        EXPECT_EQ(4u, seconds);
        ASSERT_TRUE(player.play(0));
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(player.fast());
        }
        EXPECT_TRUE(waitUntil([&] { return player.stats().picturesShown == kClipPictures; }));
        EXPECT_EQ(kClipPictures, player.stats().picturesDecoded);
        EXPECT_EQ(uint64_t(kClipPictures - 1) * 40, player.playedTimeMs());

        ASSERT_TRUE(player.play(0));
        ovplay::JpegPicture jpeg;
        ASSERT_TRUE(playertest::captureAfterSeekToMiddle(player, &jpeg));
        const double got =
            playertest::jpegPsnr(jpeg.bytes, units(), kClipPictures / 2, kClipWidth, kClipHeight, AV_CODEC_ID_HEVC);
        RecordProperty(std::string("psnr ") + f.name, std::to_string(got));
        EXPECT_GT(got, 35.0) << got << " dB";
    }
}

// A live stream: every picture decoded as it comes, without waiting for the
// one after it.
TEST(PlayerH265Test, LiveStreamsDecodeEveryPicture) {
    for (const Framing& f : kFramings) {
        SCOPED_TRACE(f.name);
        const std::vector<uint8_t> stream = f.stream();
        const bool hasHeader = f.framing == ovplay::Framing::ProgramStream;
        ovplay::Player player;
        ASSERT_TRUE(player.setFraming(f.framing));
        ASSERT_TRUE(player.setOpenMode(ovplay::OpenMode::Live));
        ASSERT_TRUE(player.openStream(hasHeader ? stream.data() : nullptr, hasHeader ? 40 : 0, 1 << 20));
        ASSERT_TRUE(player.play(0));
        const std::size_t from = hasHeader ? 40 : 0;
        ASSERT_TRUE(player.inputData(stream.data() + from, stream.size() - from));
        EXPECT_TRUE(waitUntil([&] { return player.stats().picturesDecoded == kClipPictures; }));
    }
}

}  // namespace
