// Live play into a window without a callback, as a viewer sees it under Xvfb:
// the window read back shows the channel's pictures as FFmpeg decodes them,
// and capture and sound share work on the picture shown.
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ov/window/display.h>
#include <ov/window/top_window.h>
#include <ov/window/window_capture.h>

#include "hik_real_play.h"
#include "playctrl_journal.h"
#include "sim_fixture.h"
#include "window_pictures.h"

using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// Needs an X display. On top of SimTest's recorders it adds one on port 8005, whose every channel
// plays the real picture stream. It also opens a window of the test-picture size for the play to
// draw into.
class HikRealPlayWindowTest : public hiktest::SimTest {
protected:
    void SetUp() override {
        if (!ovwin::displayAvailable()) {
            // After this skip, window_ stays 0 and SimTest::SetUp never runs, which TearDown has
            // to respect.
            GTEST_SKIP() << "no X display";
        }
        SimTest::SetUp();
        // paced by the clock, as a real recorder sends
        const std::string recorder = R"({"host": "10.2.0.1", "port": 8005, "users": {"admin": "12345"},
            "analogChannels": 2, "channels": {"*": {"main": ")" +
                                     streamPath_ + R"("}}})";
        // streamPath_ is set inside SimTest::SetUp, which calls stream(), so this recorder can
        // only be added after it.
        ASSERT_EQ(0, HikSim_AddDevice(recorder.c_str())) << HikSim_LastMessage();
        window_ = ovwin::createWindow(windowtest::kWindowWidth, windowtest::kWindowHeight, "hik live");
        ASSERT_NE(0u, window_);
    }
    void TearDown() override {
        if (window_ != 0) {
            ovwin::destroyWindow(window_);
        }
        // Mirrors SetUp. Without a display SimTest::SetUp never ran, so its leak checks and reset
        // are skipped as well.
        if (ovwin::displayAvailable()) {
            SimTest::TearDown();
        }
    }
    // Overrides SimTest's short stream so the file holds kPictureStreamFrames real encoded
    // pictures that FFmpeg can decode for comparison.
    std::vector<uint8_t> stream() override { return hiktest::PictureStream(); }

    // Waits (bounded) until the window shows one of the pictures; its distance.
    double WaitForPicture(const std::vector<std::vector<uint8_t>>& pictures) {
        // Starts at 255, the largest possible mean difference of 8-bit values. Polls every 100 ms,
        // for up to 300 tries (about 30 s), until a grab is within 8 of its closest picture.
        double best = 255;
        for (int i = 0; i < 300 && best >= 8.0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ovwin::Snapshot shot;
            // A failed grab leaves best unchanged, so the loop simply tries again.
            if (ovwin::grabWindow(window_, &shot)) {
                best = windowtest::MeanDifference(shot.rgb, pictures[windowtest::ClosestPicture(shot.rgb, pictures)]);
            }
        }
        return best;
    }

    ovwin::WindowId window_ = 0;
};

}  // namespace

TEST_F(HikRealPlayWindowTest, TheWindowShowsTheChannelAndCapturesItsPicture) {
    // Decodes the same stream file independently to get the pictures the window may show, one per
    // frame.
    const auto pictures = windowtest::FfmpegPictures(streamPath_);
    ASSERT_EQ(std::size_t(hiktest::kPictureStreamFrames), pictures.size());
    // The port 8005 in the address picks this fixture's recorder, and the last field passes the
    // real window to draw into.
    OvSmsRealPlayOpt opt{"hik", "10.2.0.1:8005", "admin", "12345", "2", 0, window_};
    RealChan chan;
    ASSERT_EQ(0, hik::RealPlay(&opt, chan));
    EXPECT_THAT(hiktest::Calls("NET_DVR_RealPlay_V40"),
                ElementsAre(HasSubstr("{channel 2, stream 0, link 0, window " + std::to_string(window_) +
                                      ", blocked 1}, NULL) -> 0")));
    EXPECT_LT(WaitForPicture(pictures), 8.0) << "the window shows no picture of the channel";

    const std::string jpeg = testing::TempDir() + "hik_real_play_window.jpg";
    OvSmsCaptureOpt capture{0, jpeg.c_str()};
    // With a window the capture succeeds. The file must begin with FF D8, the JPEG start-of-image
    // marker.
    ASSERT_EQ(0, chan.Capture(&capture));
    std::ifstream in(jpeg, std::ios::binary);
    char magic[2] = {};
    in.read(magic, 2);
    EXPECT_EQ(char(0xFF), magic[0]);
    EXPECT_EQ(char(0xD8), magic[1]);
    std::remove(jpeg.c_str());

    EXPECT_EQ(0, chan.PlaySound());
    EXPECT_EQ(0, chan.StopSound());
    // Replacing the only record stops the play, which the active-play count confirms.
    chan = RealChan();
    EXPECT_EQ(0, HikSim_ActivePlays());
}
