// The second make's player face as a viewer sees it: DHAV files and streams
// drawn into a window under Xvfb and read back against FFmpeg's own decode,
// after a seek too; JPEG captures at the caller's quality, decoded by djpeg;
// and the calls' answers on the way.
#include <dhplay/dhplay.h>
#include <dhplay/dhplay_sim_control.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <ov/window/top_window.h>
#include <ov/window/window_capture.h>

#include "dhav_clip.h"
#include "djpeg_rgb.h"
#include "player_clip.h"
#include "x_test_env.h"

namespace {

using playertest::ffmpegRgb;
using playertest::kClipHeight;
using playertest::kClipPictures;
using playertest::kClipWidth;
using playertest::psnr;
using playertest::waitUntil;

const std::vector<pstest::AccessUnit>& clipUnits() {
    static const std::vector<pstest::AccessUnit> units = playertest::clipUnits();
    return units;
}

const std::vector<uint8_t>& clipStream() {
    static const std::vector<uint8_t> stream = dhavtest::packDhav(clipUnits());
    return stream;
}

int64_t shown(int32_t port) {
    DhPlaySimPortStats stats{};
    return DhPlaySim_PortStats(port, &stats) == 0 ? stats.picturesShown : -1;
}

// A port taken for the test and given back at its end.
class Port {
public:
    Port() { EXPECT_EQ(DHPLAY_TRUE, PLAY_GetFreePort(&port_)); }
    ~Port() { PLAY_ReleasePort(port_); }
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;
    int32_t number() const { return port_; }

private:
    int32_t port_ = -1;
};

class DhPlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(std::size_t(kClipPictures), clipUnits().size());
        DhPlaySim_ClearFaults();
        DhPlaySim_ClearJournal();
    }
    void TearDown() override {
        if (window_ != 0) {
            ovwin::destroyWindow(window_);
        }
        EXPECT_EQ(0, DhPlaySim_OpenPorts());
    }
    void openWindow() {
        window_ = ovwin::createWindow(kClipWidth, kClipHeight, "dhplay_test");
        ASSERT_NE(0u, window_);
    }
    // The window's picture against FFmpeg's decode of picture `index`.
    double windowPsnr(std::size_t index) {
        // the drawing lands after the count; give the server a moment to have it
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ovwin::Snapshot shot;
        EXPECT_TRUE(ovwin::grabWindow(window_, &shot));
        EXPECT_EQ(kClipWidth, shot.width);
        EXPECT_EQ(kClipHeight, shot.height);
        return psnr(shot.rgb, ffmpegRgb(clipUnits(), index, kClipWidth, kClipHeight));
    }
    std::string lastJournalLine() {
        char line[512] = {};
        DhPlaySim_JournalEntry(DhPlaySim_JournalCount() - 1, line, sizeof line);
        return line;
    }
    ovwin::WindowId window_ = 0;
};

TEST_F(DhPlayTest, FileInTheWindowMatchesFfmpegsDecodeToItsEndAndAfterASeek) {
    OV_REQUIRE_DISPLAY();
    openWindow();
    const playertest::TempFile file("dhplay_test_file.dav", clipStream());
    Port port;
    ASSERT_EQ(DHPLAY_TRUE, PLAY_OpenFile(port.number(), file.path().c_str()));
    // 100 pictures 40 ms apart
    EXPECT_EQ(4u, PLAY_GetFileTime(port.number()));
    ASSERT_EQ(DHPLAY_TRUE, PLAY_Play(port.number(), window_));
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(DHPLAY_TRUE, PLAY_Fast(port.number()));
    }
    ASSERT_TRUE(waitUntil([&] { return shown(port.number()) == kClipPictures; }));
    EXPECT_GT(windowPsnr(kClipPictures - 1), 30.0);

    ASSERT_EQ(DHPLAY_TRUE, PLAY_Pause(port.number(), 1));
    const int64_t before = shown(port.number());
    // the middle of the clip is picture 50, a key picture: the seek shows it
    ASSERT_EQ(DHPLAY_TRUE, PLAY_SetPlayPos(port.number(), 0.5f));
    ASSERT_TRUE(waitUntil([&] { return shown(port.number()) == before + 1; }));
    EXPECT_GT(windowPsnr(kClipPictures / 2), 30.0);
    EXPECT_FLOAT_EQ(0.5f, PLAY_GetPlayPos(port.number()));
    // one frame forward shows the next picture in display order
    ASSERT_EQ(DHPLAY_TRUE, PLAY_OneByOne(port.number()));
    ASSERT_TRUE(waitUntil([&] { return shown(port.number()) == before + 2; }));
    EXPECT_GT(windowPsnr(kClipPictures / 2 + 1), 30.0);
    EXPECT_EQ(DHPLAY_TRUE, PLAY_Stop(port.number()));
    EXPECT_EQ(DHPLAY_TRUE, PLAY_CloseFile(port.number()));
}

TEST_F(DhPlayTest, StreamOpenedWithoutHeaderIsDrawnAsItArrives) {
    OV_REQUIRE_DISPLAY();
    openWindow();
    Port port;
    ASSERT_EQ(DHPLAY_TRUE, PLAY_SetStreamOpenMode(port.number(), DHPLAY_STREAM_FILE));
    ASSERT_EQ(DHPLAY_TRUE, PLAY_OpenStream(port.number(), nullptr, 0, 10240000));
    EXPECT_EQ("PLAY_OpenStream(" + std::to_string(port.number()) + ", NULL, 0, 10240000) -> 1", lastJournalLine());
    ASSERT_EQ(DHPLAY_TRUE, PLAY_Play(port.number(), window_));
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(DHPLAY_TRUE, PLAY_Fast(port.number()));
    }
    // in pieces of a size no frame has, so frames are cut anywhere
    const std::vector<uint8_t>& stream = clipStream();
    for (std::size_t at = 0; at < stream.size();) {
        const uint32_t piece = uint32_t(std::min<std::size_t>(7777, stream.size() - at));
        if (PLAY_InputData(port.number(), stream.data() + at, piece) == DHPLAY_TRUE) {
            at += piece;
        } else {
            ASSERT_EQ(uint32_t(DHPLAY_BUF_OVER), PLAY_GetLastError(port.number()));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // the last picture goes out without a frame after it; the decoder's
    // held-back pictures stay until the stream closes
    ASSERT_TRUE(waitUntil([&] { return shown(port.number()) >= kClipPictures - 4; }));
    // paused, the picture shown stays for the reading
    ASSERT_EQ(DHPLAY_TRUE, PLAY_Pause(port.number(), 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int64_t seen = shown(port.number());
    EXPECT_GT(windowPsnr(std::size_t(seen - 1)), 30.0);
    EXPECT_GT(PLAY_GetPlayedTime(port.number()), 3000u);
    EXPECT_EQ(DHPLAY_TRUE, PLAY_CloseStream(port.number()));
}

TEST_F(DhPlayTest, OpenStreamTakesNoHeaderAndBuffersWithinBounds) {
    const uint8_t header[40] = {'D', 'H', 'A', 'V'};
    struct Case {
        const uint8_t* header;
        uint32_t headerSize;
        uint32_t buffer;
        int32_t result;
    };
    const Case cases[] = {
        {nullptr, 0, 1024000, DHPLAY_TRUE},      // the live decoder's
        {nullptr, 0, 10240000, DHPLAY_TRUE},     // the recorded decoder's
        {nullptr, 0, 0, DHPLAY_TRUE},            // the default
        {header, 40, 1024000, DHPLAY_FALSE},     // a stream of frames has no header of its own
        {nullptr, 0, 1000, DHPLAY_FALSE},        // too small to hold a frame
        {nullptr, 0, 100u << 20, DHPLAY_FALSE},  // beyond the bound
    };
    for (const Case& c : cases) {
        Port port;
        EXPECT_EQ(c.result, PLAY_OpenStream(port.number(), c.header, c.headerSize, c.buffer)) << c.buffer;
        if (c.result == DHPLAY_FALSE) {
            EXPECT_EQ(uint32_t(DHPLAY_PARA_OVER), PLAY_GetLastError(port.number()));
        }
    }
}

TEST_F(DhPlayTest, JpegOfTheShownPictureDecodesWithDjpegAtTheQualityAsked) {
    const playertest::TempFile file("dhplay_test_jpeg.dav", clipStream());
    Port port;
    ASSERT_EQ(DHPLAY_TRUE, PLAY_OpenFile(port.number(), file.path().c_str()));
    uint32_t length = 0;
    std::vector<uint8_t> buffer(3110400);
    // nothing shown yet
    EXPECT_EQ(DHPLAY_FALSE, PLAY_GetPicJPEG(port.number(), buffer.data(), 3110400, &length, 50));
    EXPECT_EQ(uint32_t(DHPLAY_NO_PICTURE), PLAY_GetLastError(port.number()));
    ASSERT_EQ(DHPLAY_TRUE, PLAY_Play(port.number(), 0));
    ASSERT_EQ(DHPLAY_TRUE, PLAY_Pause(port.number(), 1));
    const int64_t before = shown(port.number());
    ASSERT_EQ(DHPLAY_TRUE, PLAY_SetPlayPos(port.number(), 0.5f));
    ASSERT_TRUE(waitUntil([&] { return shown(port.number()) == before + 1; }));

    const std::vector<uint8_t> expected = ffmpegRgb(clipUnits(), kClipPictures / 2, kClipWidth, kClipHeight);
    std::vector<double> psnrs;
    std::vector<uint32_t> lengths;
    for (int32_t quality : {50, 95}) {
        ASSERT_EQ(DHPLAY_TRUE, PLAY_GetPicJPEG(port.number(), buffer.data(), 3110400, &length, quality));
        int width = 0;
        int height = 0;
        const std::vector<uint8_t> rgb =
            ovtest::djpegRgb(std::vector<uint8_t>(buffer.begin(), buffer.begin() + length), &width, &height);
        ASSERT_EQ(kClipWidth, width);
        ASSERT_EQ(kClipHeight, height);
        psnrs.push_back(psnr(rgb, expected));
        lengths.push_back(length);
    }
    RecordProperty("psnr_q50", std::to_string(psnrs[0]));
    RecordProperty("psnr_q95", std::to_string(psnrs[1]));
    EXPECT_GT(psnrs[0], 28.0);
    EXPECT_GT(psnrs[1], psnrs[0]);
    EXPECT_GT(lengths[1], lengths[0]);

    // a quality outside 1..100 and a buffer too small are refused, the latter with the length needed
    EXPECT_EQ(DHPLAY_FALSE, PLAY_GetPicJPEG(port.number(), buffer.data(), 3110400, &length, 0));
    EXPECT_EQ(uint32_t(DHPLAY_PARA_OVER), PLAY_GetLastError(port.number()));
    EXPECT_EQ(DHPLAY_FALSE, PLAY_GetPicJPEG(port.number(), buffer.data(), 16, &length, 50));
    EXPECT_EQ(uint32_t(DHPLAY_BUF_TOO_SMALL), PLAY_GetLastError(port.number()));
    EXPECT_EQ(lengths[0], length);

    // the capture to a file holds the same picture
    const std::string path = ::testing::TempDir() + "dhplay_test_catch.jpg";
    ASSERT_EQ(DHPLAY_TRUE, PLAY_CatchPicEx(port.number(), path.c_str(), DHPLAY_PICTURE_JPEG));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(nullptr, f);
    std::vector<uint8_t> caught(4 << 20);
    caught.resize(std::fread(caught.data(), 1, caught.size(), f));
    std::fclose(f);
    std::remove(path.c_str());
    int width = 0;
    int height = 0;
    EXPECT_GT(psnr(ovtest::djpegRgb(caught, &width, &height), expected), 30.0);
    EXPECT_EQ(DHPLAY_FALSE, PLAY_CatchPicEx(port.number(), path.c_str(), 0));
    EXPECT_EQ(uint32_t(DHPLAY_NOT_SUPPORT), PLAY_GetLastError(port.number()));
}

TEST_F(DhPlayTest, FilesThatHoldNoFrameAreRefused) {
    const playertest::TempFile junk("dhplay_test_junk.dav", std::vector<uint8_t>(4096, 0x47));
    Port port;
    EXPECT_EQ(DHPLAY_FALSE, PLAY_OpenFile(port.number(), junk.path().c_str()));
    EXPECT_EQ(uint32_t(DHPLAY_OPEN_FILE_ERROR), PLAY_GetLastError(port.number()));
    EXPECT_EQ(DHPLAY_FALSE, PLAY_OpenFile(port.number(), "/nonexistent/x.dav"));
    EXPECT_EQ(0xFFFFFFFFu, PLAY_GetFileTime(port.number()));
    EXPECT_EQ(-1.0f, PLAY_GetPlayPos(port.number()));
}

TEST_F(DhPlayTest, SoundSwitchesOnlyWhileSomethingIsOpen) {
    Port port;
    EXPECT_EQ(DHPLAY_FALSE, PLAY_PlaySound(port.number()));
    ASSERT_EQ(DHPLAY_TRUE, PLAY_OpenStream(port.number(), nullptr, 0, 1024000));
    EXPECT_EQ(DHPLAY_TRUE, PLAY_PlaySound(port.number()));
    EXPECT_EQ(DHPLAY_TRUE, PLAY_StopSound(port.number()));
    // a live stream has no speed
    ASSERT_EQ(DHPLAY_TRUE, PLAY_CloseStream(port.number()));
    ASSERT_EQ(DHPLAY_TRUE, PLAY_SetStreamOpenMode(port.number(), DHPLAY_STREAM_LIVE));
    ASSERT_EQ(DHPLAY_TRUE, PLAY_OpenStream(port.number(), nullptr, 0, 1024000));
    EXPECT_EQ(DHPLAY_FALSE, PLAY_Fast(port.number()));
    EXPECT_EQ(uint32_t(DHPLAY_NOT_SUPPORT), PLAY_GetLastError(port.number()));
}

}  // namespace
