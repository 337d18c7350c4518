// Playback by time into a window, as a viewer sees it under Xvfb: the window
// read back shows the recording's pictures as FFmpeg decodes them, and the
// time on screen follows seeks.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <ov/window/display.h>
#include <ov/window/top_window.h>
#include <ov/window/window_capture.h>
#include <pstest/stream_files.h>

#include "hik_playback.h"
#include "playctrl_journal.h"
#include "sim_fixture.h"
#include "window_pictures.h"

namespace {

const int kWidth = windowtest::kWindowWidth;
const int kHeight = windowtest::kWindowHeight;
using windowtest::FfmpegPictures;
using windowtest::MeanDifference;

int Seconds(const OV::DevTime& t) {
    return t.hour * 3600 + t.minute * 60 + t.second;
}

class HikPlaybackWindowTest : public hiktest::SimTest {
protected:
    void SetUp() override {
        if (!ovwin::displayAvailable()) {
            GTEST_SKIP() << "no X display";
        }
        SimTest::SetUp();
        // the recorder sends at the pace of the clock, as a real one does
        const std::string recorder = R"({"host": "10.2.0.1", "port": 8004, "users": {"admin": "12345"},
            "analogChannels": 1, "channels": {"1": {"main": ")" +
                                     streamPath_ + R"(", "recordings": [
            {"begin": "2024-05-01 10:00:00", "end": "2024-05-01 10:10:00"}]}}})";
        ASSERT_EQ(0, HikSim_AddDevice(recorder.c_str())) << HikSim_LastMessage();
        window_ = ovwin::createWindow(kWidth, kHeight, "hik playback");
        ASSERT_NE(0u, window_);
    }
    void TearDown() override {
        if (window_ != 0) {
            ovwin::destroyWindow(window_);
        }
        if (ovwin::displayAvailable()) {
            SimTest::TearDown();
        }
    }
    std::vector<uint8_t> stream() override { return hiktest::PictureStream(); }

    OV::DevTime Shown(PlayBack& record) {
        OvSmsOsdTime osd{0, {}};
        EXPECT_EQ(0, record.GetOsdTime(&osd));
        return osd.time;
    }
    // Waits (bounded) until the time on screen reaches `seconds` of the day.
    bool WaitShown(PlayBack& record, int seconds) {
        for (int i = 0; i < 600; ++i) {
            if (Seconds(Shown(record)) >= seconds) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    ovwin::WindowId window_ = 0;
};

}  // namespace

TEST_F(HikPlaybackWindowTest, TheWindowShowsTheRecordingAndTheTimeFollowsASeek) {
    PlayBack record;
    OvSmsPlayBackByTimeOpt opt{
        "hik", "10.2.0.1:8004", "admin", "12345", "1", {2024, 5, 1, 10, 0, 0}, {2024, 5, 1, 10, 10, 0}, window_};
    ASSERT_EQ(0, hik::PlayBackByTime(&opt, record));
    ASSERT_TRUE(WaitShown(record, 10 * 3600 + 1)) << "the time on screen never moved";

    // paused, the window holds a picture of the clip, the one of the second shown
    OvSmsPlayBackControlOpt pause{0, 0, 0};
    ASSERT_EQ(0, record.Control(&pause));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int second = Seconds(Shown(record)) - 10 * 3600;
    ovwin::Snapshot shot;
    ASSERT_TRUE(ovwin::grabWindow(window_, &shot));
    ASSERT_EQ(kWidth, shot.width);
    ASSERT_EQ(kHeight, shot.height);
    const auto pictures = FfmpegPictures(streamPath_);
    ASSERT_EQ(std::size_t(hiktest::kPictureStreamFrames), pictures.size());
    const std::size_t best = windowtest::ClosestPicture(shot.rgb, pictures);
    EXPECT_LT(MeanDifference(shot.rgb, pictures[best]), 8.0) << "the window shows no picture of the recording";
    // the two-second clip loops: a second of the recording is one half of it
    EXPECT_EQ(std::size_t(second % 2), best / 25) << "picture " << best << " at second " << second;

    // a seek to the middle puts the middle on screen; the position still
    // measures from the range's begin
    OvSmsPlayBackControlOpt seek{0, 6, 50};
    ASSERT_EQ(0, record.Control(&seek));
    const int middle = 10 * 3600 + 5 * 60;
    EXPECT_NEAR(middle, Seconds(Shown(record)), 1);
    ASSERT_TRUE(WaitShown(record, middle + 1));
    EXPECT_NEAR(middle + 1, Seconds(Shown(record)), 1);
    OvSmsPlayBackControlOpt position{0, 5, 0};
    ASSERT_EQ(0, record.Control(&position));
    EXPECT_GE(position.value, 50);
    EXPECT_LE(position.value, 51);
}
