// What a viewer sees: the window a port draws into, read back under Xvfb and
// compared with FFmpeg's own decode of the same picture, live, in file
// playback and after a seek; and the JPEG of the picture shown, decoded by
// djpeg.
#include <ov/player/player.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <ov/window/top_window.h>
#include <ov/window/window_capture.h>

#include "player_capture.h"
#include "player_clip.h"
#include "x_test_env.h"

namespace {

using playertest::ffmpegRgb;
using playertest::psnr;
using playertest::waitUntil;

using playertest::kClipHeight;
using playertest::kClipPictures;
using playertest::kClipWidth;

// The live stream: pictures without B-frames, so that the newest picture
// decoded is the last one sent.
const int kWidth = 320;
const int kHeight = 240;
const int kFrames = 10;

const std::vector<pstest::AccessUnit>& liveUnits() {
    static const std::vector<pstest::AccessUnit> units = [] {
        pstest::VideoParams params;
        params.width = kWidth;
        params.height = kHeight;
        params.frames = kFrames;
        return pstest::encodeVideo(params);
    }();
    return units;
}

const std::vector<uint8_t>& liveStream() {
    static const std::vector<uint8_t> stream = playertest::pack(liveUnits(), kWidth, kHeight);
    return stream;
}

// The files: the test clip, with B-frames.
const std::vector<pstest::AccessUnit>& clipUnits() {
    static const std::vector<pstest::AccessUnit> units = playertest::clipUnits();
    return units;
}

class PlayerWindowTest : public ::testing::Test {
protected:
    void SetUp() override { OV_REQUIRE_DISPLAY(); }
    void TearDown() override {
        if (window_ != 0) {
            ovwin::destroyWindow(window_);
        }
    }
    void openWindow(int width, int height) {
        window_ = ovwin::createWindow(width, height, "player_window_test");
        ASSERT_NE(0u, window_);
    }
    // The window's picture against FFmpeg's decode of picture `index`.
    double windowPsnr(const std::vector<pstest::AccessUnit>& units, std::size_t index, int width, int height) {
        // the drawing lands after the count; give the server a moment to have it
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ovwin::Snapshot shot;
        EXPECT_TRUE(ovwin::grabWindow(window_, &shot));
        EXPECT_EQ(width, shot.width);
        EXPECT_EQ(height, shot.height);
        const std::vector<uint8_t> expected = ffmpegRgb(units, index, width, height);
        EXPECT_FALSE(expected.empty());
        return psnr(shot.rgb, expected);
    }
    ovwin::WindowId window_ = 0;
};

TEST_F(PlayerWindowTest, LivePictureInTheWindowMatchesFfmpegsDecode) {
    openWindow(kWidth, kHeight);
    ovplay::Player player;
    ASSERT_TRUE(player.setOpenMode(ovplay::OpenMode::Live));
    ASSERT_TRUE(player.openStream(liveStream().data(), 40, 1 << 20));
    ASSERT_TRUE(player.play(window_));
    ASSERT_TRUE(player.inputData(liveStream().data() + 40, liveStream().size() - 40));
    // the input ends with the last picture's packet, so the last picture is
    // shown without a pack after it
    ASSERT_TRUE(waitUntil([&] { return player.stats().picturesDecoded == kFrames; }));
    ASSERT_TRUE(waitUntil([&] { return player.stats().picturesShown >= 1; }));
    EXPECT_GT(windowPsnr(liveUnits(), kFrames - 1, kWidth, kHeight), 30.0);
}

TEST_F(PlayerWindowTest, FilePlayedToItsEndLeavesTheLastPictureInTheWindow) {
    ASSERT_EQ(std::size_t(kClipPictures), clipUnits().size());
    openWindow(kClipWidth, kClipHeight);
    const playertest::TempFile file("player_window_test_end.ps",
                                    playertest::pack(clipUnits(), kClipWidth, kClipHeight));
    ovplay::Player player;
    ASSERT_TRUE(player.openFile(file.path()));
    ASSERT_TRUE(player.play(window_));
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(player.fast());
    }
    ASSERT_TRUE(waitUntil([&] { return player.stats().picturesShown == kClipPictures; }));
    EXPECT_GT(windowPsnr(clipUnits(), kClipPictures - 1, kClipWidth, kClipHeight), 30.0);
}

TEST_F(PlayerWindowTest, SeekShowsTheKeyPictureThereInTheWindow) {
    ASSERT_EQ(std::size_t(kClipPictures), clipUnits().size());
    openWindow(kClipWidth, kClipHeight);
    const playertest::TempFile file("player_window_test_seek.ps",
                                    playertest::pack(clipUnits(), kClipWidth, kClipHeight));
    ovplay::Player player;
    ASSERT_TRUE(player.openFile(file.path()));
    ASSERT_TRUE(player.play(window_));
    ASSERT_TRUE(player.pause(true));
    // a picture drawn just before the pause lands first
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int64_t before = player.stats().picturesShown;
    // the middle of the clip is picture 50, a key picture: the seek shows it
    ASSERT_TRUE(player.setPlayPosition(0.5));
    ASSERT_TRUE(waitUntil([&] { return player.stats().picturesShown == before + 1; }));
    EXPECT_GT(windowPsnr(clipUnits(), kClipPictures / 2, kClipWidth, kClipHeight), 30.0);
    double at = 0;
    ASSERT_TRUE(player.playPosition(&at));
    EXPECT_NEAR(0.5, at, 1e-6);
}

// The JPEG of the picture a seek shows (the clip's picture 50).
TEST(PlayerJpegTest, JpegDecodedByDjpegMatchesFfmpegsDecode) {
    ASSERT_EQ(std::size_t(kClipPictures), clipUnits().size());
    const playertest::TempFile file("player_window_test_jpeg.ps",
                                    playertest::pack(clipUnits(), kClipWidth, kClipHeight));
    ovplay::Player player;
    ASSERT_TRUE(player.openFile(file.path()));
    ASSERT_TRUE(player.play(0));
    ovplay::JpegPicture jpeg;
    ASSERT_TRUE(playertest::captureAfterSeekToMiddle(player, &jpeg));
    const double got = playertest::jpegPsnr(jpeg.bytes, clipUnits(), kClipPictures / 2, kClipWidth, kClipHeight);
    RecordProperty("psnr", std::to_string(got));
    EXPECT_GT(got, 35.0) << got << " dB";
}

}  // namespace
