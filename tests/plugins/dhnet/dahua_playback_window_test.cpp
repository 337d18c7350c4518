// Playback by time into a window, as a viewer sees it under Xvfb: the window
// read back shows the recording's pictures as FFmpeg decodes them, and the
// time on screen follows a seek.
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <dhnetsdk/dhnet_sdk.h>
#include <dhnetsdk/dhsim_control.h>
#include <ov/window/display.h>
#include <ov/window/top_window.h>
#include <ov/window/window_capture.h>

#include "dahua_playback.h"
#include "window_pictures.h"

namespace {

const char* const kHost = "10.4.3.1";
const int kWidth = windowtest::kWindowWidth;
const int kHeight = windowtest::kWindowHeight;
// The source clip: 3 s of 30 pictures a second, of the window's size.
const int kClipSeconds = 3;
const int kClipRate = 30;
const std::size_t kReorderPictures = 2;
using windowtest::MeanDifference;

int Seconds(const OV::DevTime& t) {
    return t.hour * 3600 + t.minute * 60 + t.second;
}

// The clip and its DHAV packing, made by the "dahua_clip" fixture.
std::string ClipPath(const char* extension) {
    const char* dir = std::getenv("OV_DAHUA_E2E_DIR");
    return std::string(dir == nullptr ? "." : dir) + "/clip30." + extension;
}

class DahuaPlaybackWindowTest : public testing::Test {
protected:
    void SetUp() override {
        if (!ovwin::displayAvailable()) {
            GTEST_SKIP() << "no X display";
        }
        ASSERT_NE(0, CLIENT_Init(nullptr, nullptr));
        ASSERT_EQ(0, DhSim_Reset());
        // the recorder sends at the pace of the clock, as a real one does
        const std::string recorder = std::string(R"({"host": ")") + kHost +
                                     R"(", "users": {"admin": "pw"}, "channels": 1,
            "streams": {"*": {"main": ")" +
                                     ClipPath("dhav") + R"(", "recordings": [
            {"begin": "2024-05-01 10:00:00", "end": "2024-05-01 10:10:00"}]}}})";
        ASSERT_EQ(0, DhSim_AddDevice(recorder.c_str())) << DhSim_LastMessage();
        window_ = ovwin::createWindow(kWidth, kHeight, "dahua playback");
        ASSERT_NE(0u, window_);
    }
    void TearDown() override {
        if (!ovwin::displayAvailable()) {
            return;
        }
        record_ = PlayBack();
        EXPECT_EQ(0, DhSim_ActivePlayBacks()) << "a playback outlived its record";
        if (window_ != 0) {
            ovwin::destroyWindow(window_);
        }
        DhSim_Reset();
    }

    OV::DevTime Shown() {
        OvSmsOsdTime osd{0, {}};
        EXPECT_EQ(0, record_.GetOsdTime(&osd));
        return osd.time;
    }
    // Waits (bounded) until the time on screen reaches `seconds` of the day.
    bool WaitShown(int seconds) {
        for (int i = 0; i < 600; ++i) {
            if (Seconds(Shown()) >= seconds) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    // The window, read back once the picture drawn last has landed, against
    // the clip's pictures: the closest one's index.
    std::size_t ShownPicture(const std::vector<std::vector<uint8_t>>& pictures) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ovwin::Snapshot shot;
        EXPECT_TRUE(ovwin::grabWindow(window_, &shot));
        EXPECT_EQ(kWidth, shot.width);
        EXPECT_EQ(kHeight, shot.height);
        const std::size_t best = windowtest::ClosestPicture(shot.rgb, pictures);
        EXPECT_LT(MeanDifference(shot.rgb, pictures[best]), 8.0) << "the window shows no picture of the recording";
        return best;
    }

    PlayBack record_;
    ovwin::WindowId window_ = 0;
};

}  // namespace

TEST_F(DahuaPlaybackWindowTest, TheWindowShowsTheRecordingAndTheTimeFollowsASeek) {
    const auto pictures = windowtest::FfmpegPictures(ClipPath("mp4"));
    ASSERT_EQ(std::size_t(kClipSeconds * kClipRate), pictures.size());
    OvSmsPlayBackByTimeOpt opt{"dahua", kHost, "admin", "pw", "1", {2024, 5, 1, 10, 0, 0}, {2024, 5, 1, 10, 10, 0},
                               window_};
    ASSERT_EQ(0, dahua::PlayBackByTime(&opt, record_));
    ASSERT_TRUE(WaitShown(10 * 3600 + 1)) << "the time on screen never moved";

    // paused, the window holds a picture of the clip, one of the second shown
    OvSmsPlayBackControlOpt pause{0, 0, 0};
    ASSERT_EQ(0, record_.Control(&pause));
    const std::size_t paused = ShownPicture(pictures);
    const int second = Seconds(Shown()) - 10 * 3600;
    // the clip loops through the recording: a second of it is a third of the
    // clip. The time shown is the frame sent last, and the decoder holds a
    // picture or two back for reordering, so the picture may still be one of
    // the second before.
    const std::size_t clipSecond = std::size_t(second % kClipSeconds);
    const std::size_t lagging = (paused + kReorderPictures) % pictures.size();
    EXPECT_TRUE(paused / kClipRate == clipSecond || lagging / kClipRate == clipSecond)
        << "picture " << paused << " at second " << second;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(paused, ShownPicture(pictures)) << "the paused window moved on";

    // a seek to the middle puts the middle on screen and the playback runs on
    // from there; the position still measures from the range's begin
    OvSmsPlayBackControlOpt seek{0, 6, 50};
    ASSERT_EQ(0, record_.Control(&seek));
    OvSmsPlayBackControlOpt resume{0, 1, 0};
    ASSERT_EQ(0, record_.Control(&resume));
    const int middle = 10 * 3600 + 5 * 60;
    EXPECT_NEAR(middle, Seconds(Shown()), 1);
    ASSERT_TRUE(WaitShown(middle + 1));
    EXPECT_NEAR(middle + 1, Seconds(Shown()), 1);
    OvSmsPlayBackControlOpt position{0, 5, 0};
    ASSERT_EQ(0, record_.Control(&position));
    EXPECT_GE(position.value, 50);
    EXPECT_LE(position.value, 51);
    ASSERT_EQ(0, record_.Control(&pause));
    ShownPicture(pictures);
}
