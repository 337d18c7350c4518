// Local recordings played through slot 13 on the player stand-in: the
// "DHAV" check, what each member calls and answers, and what a viewer sees
// in the window (read back under Xvfb against FFmpeg's decode) and in a
// capture (decoded by djpeg).
#include "dahua_play_file.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dhplay/dhplay_sim_control.h>
#include <ov/window/top_window.h>
#include <ov/window/window_capture.h>

#include "dhplay_journal.h"
#include "djpeg_rgb.h"
#include "player_clip.h"
#include "x_test_env.h"

using dahuatest::AllPlayerCalls;
using dahuatest::PlayerCalls;
using playertest::kClipHeight;
using playertest::kClipPictures;
using playertest::kClipWidth;
using testing::ElementsAre;

namespace {

// The clip is decoded on the first call only, because a function-local static is built once, and
// every later test reuses the same units.
const std::vector<pstest::AccessUnit>& clipUnits() {
    static const std::vector<pstest::AccessUnit> units = playertest::clipUnits();
    return units;
}

// Each test starts with no queued simulator faults and an empty journal. It ends by dropping its
// record, which must leave no player port open.
class DahuaPlayFileTest : public testing::Test {
protected:
    void SetUp() override {
        // Every picture index used below, such as the last picture or the middle one, depends on
        // the clip having exactly kClipPictures units.
        ASSERT_EQ(std::size_t(kClipPictures), clipUnits().size());
        // A fault left queued by an earlier test would make this test's first player call fail.
        // Clearing the journal means PlayerCalls and AllPlayerCalls see only this test's calls.
        DhPlaySim_ClearFaults();
        DhPlaySim_ClearJournal();
    }
    void TearDown() override {
        // The record is replaced before the ports are counted. A port still open afterwards
        // therefore means the record did not give it back.
        record_ = PlayFile();
        EXPECT_EQ(0, DhPlaySim_OpenPorts()) << "a file outlived its record";
        DhPlaySim_ClearFaults();
        // Only the window test creates a window; the other tests leave window_ at zero and skip
        // this step.
        if (window_ != 0) {
            ovwin::destroyWindow(window_);
        }
    }
    // The options hold the path's c_str, which stays valid only while `path` lives. The call
    // finishes within that time, and the window value is passed through as given.
    int32_t play(const std::string& path, OV::WindowHandle window = 0) {
        OvSmsPlayFileOpt opt = {path.c_str(), window};
        return dahua::PlayLocalFile(&opt, record_);
    }
    // The window's picture against FFmpeg's decode of picture `index`.
    double windowPsnr(std::size_t index) {
        // the drawing lands after the count; give the server a moment to have it
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // The grabbed window is compared with FFmpeg's RGB decode of the same picture. The tests
        // count a PSNR above 30 dB as the same picture.
        ovwin::Snapshot shot;
        EXPECT_TRUE(ovwin::grabWindow(window_, &shot));
        return playertest::psnr(shot.rgb, playertest::ffmpegRgb(clipUnits(), index, kClipWidth, kClipHeight));
    }
    // After a successful PlayLocalFile, record_ holds the opened file; TearDown resets it.
    PlayFile record_;
    ovwin::WindowId window_ = 0;
};

// Four inputs are refused: a file with the wrong leading tag, a file shorter than the four-byte
// tag, a path that does not exist, and a null path.
TEST_F(DahuaPlayFileTest, WhatIsNotADhavFileIsRefusedWithoutTouchingThePlayer) {
    const playertest::TempFile other("dahua_play_file_test.ps", std::vector<uint8_t>{'I', 'M', 'K', 'H', 0, 0, 0});
    const playertest::TempFile shortFile("dahua_play_file_test_short.dav", std::vector<uint8_t>{'D', 'H', 'A'});
    for (const std::string& path : {other.path(), shortFile.path(), std::string("/nonexistent/x.dav")}) {
        EXPECT_EQ(OV::OVSMS_PLAYBACK_REFUSED, play(path)) << path;
    }
    OvSmsPlayFileOpt noPath = {nullptr, 0};
    EXPECT_EQ(OV::OVSMS_PLAYBACK_REFUSED, dahua::PlayLocalFile(&noPath, record_));
    // The journal holds no player call at all, so the check happens before any port is taken.
    EXPECT_TRUE(AllPlayerCalls().empty());
    // After a refusal the record's Pause member is still empty, so the host gets no usable
    // controls.
    EXPECT_FALSE(record_.Pause);
}

// A failure injected at each opening step must give a refusal and leave no port open, whichever
// step failed.
TEST_F(DahuaPlayFileTest, EachFailingStepUndoesTheOnesBefore) {
    const playertest::TempFile file("dahua_play_file_test_fail.dav", dahuatest::ClipStream());
    for (const char* step : {"PLAY_GetFreePort", "PLAY_OpenFile", "PLAY_Play"}) {
        // The journal is cleared on each pass. The check after the loop therefore sees only the
        // last pass, where PLAY_Play failed after the file had been opened.
        DhPlaySim_ClearJournal();
        // Arms one failure of the named player call, with code 0.
        DhPlaySim_FailNext(step, 0);
        EXPECT_EQ(OV::OVSMS_PLAYBACK_REFUSED, play(file.path())) << step;
        EXPECT_EQ(0, DhPlaySim_OpenPorts()) << step;
    }
    // a file that failed to play is closed before its port goes back
    EXPECT_THAT(PlayerCalls({"PLAY_CloseFile", "PLAY_ReleasePort"}),
                ElementsAre("PLAY_CloseFile(0) -> 1", "PLAY_ReleasePort(0) -> 1"));
}

// Each member maps to one player call and answers 0 on success; the clip reports 4 seconds.
TEST_F(DahuaPlayFileTest, MembersAnswerAsThePlayerDoes) {
    const playertest::TempFile file("dahua_play_file_test_members.dav", dahuatest::ClipStream());
    ASSERT_EQ(0, play(file.path()));
    int32_t seconds = -1;
    ASSERT_EQ(0, record_.GetFileTime(seconds));
    EXPECT_EQ(4, seconds);
    EXPECT_EQ(0, record_.Pause());
    EXPECT_EQ(0, record_.Resume());
    EXPECT_EQ(0, record_.Fast());
    EXPECT_EQ(0, record_.Slow());
    EXPECT_EQ(0, record_.Play(0));
    // SetPos takes a percent, and 50 reaches the player as 0.5. A value above 100, such as 150, is
    // refused without a player call being checked.
    EXPECT_EQ(0, record_.SetPos(50));
    float percent = -1;
    EXPECT_EQ(0, record_.GetPos(percent));
    EXPECT_FLOAT_EQ(50, percent);
    EXPECT_EQ(OV::OVSMS_CONTROL_REFUSED, record_.SetPos(150));
    EXPECT_EQ(0, record_.OneByOne());
    EXPECT_EQ(0, record_.PlaySound());
    EXPECT_EQ(0, record_.StopSound());
    // When the sound calls fail, the members give their own sound results, not the generic control
    // refusal.
    DhPlaySim_FailNext("PLAY_PlaySound", 0);
    EXPECT_EQ(OV::OVSMS_SOUND_NOT_ON, record_.PlaySound());
    DhPlaySim_FailNext("PLAY_StopSound", 0);
    EXPECT_EQ(OV::OVSMS_SOUND_NOT_OFF, record_.StopSound());
    DhPlaySim_FailNext("PLAY_GetFileTime", 0);
    seconds = -7;
    // On failure, GetFileTime leaves its output untouched, as the -7 set just before shows.
    EXPECT_EQ(OV::OVSMS_CONTROL_REFUSED, record_.GetFileTime(seconds));
    EXPECT_EQ(-7, seconds);
    DhPlaySim_FailNext("PLAY_GetPlayPos", 0);
    EXPECT_EQ(OV::OVSMS_CONTROL_REFUSED, record_.GetPos(percent));
    // A null capture option is refused.
    EXPECT_EQ(OV::OVSMS_CONTROL_REFUSED, record_.Capture(nullptr));
    // the window given to Play is the one played into
    EXPECT_EQ(0, record_.Play(0));
    EXPECT_THAT(PlayerCalls({"PLAY_Play"}).back(), testing::StartsWith("PLAY_Play(0, 0) -> 1"));
    EXPECT_THAT(PlayerCalls({"PLAY_SetPlayPos"}).front(), testing::StartsWith("PLAY_SetPlayPos(0, 0.5"));
    // Dropping the record stops, closes and releases the port, in that order.
    record_ = PlayFile();
    EXPECT_THAT(PlayerCalls({"PLAY_Stop", "PLAY_CloseFile", "PLAY_ReleasePort"}),
                ElementsAre("PLAY_Stop(0) -> 1", "PLAY_CloseFile(0) -> 1", "PLAY_ReleasePort(0) -> 1"));
}

// Fast is asked for four times so the clip reaches its last picture sooner.
TEST_F(DahuaPlayFileTest, TheWindowShowsTheFilesPicturesToItsEndAndAfterASeek) {
    OV_REQUIRE_DISPLAY();
    window_ = ovwin::createWindow(kClipWidth, kClipHeight, "dahua_play_file_test");
    ASSERT_NE(0u, window_);
    const playertest::TempFile file("dahua_play_file_test_window.dav", dahuatest::ClipStream());
    ASSERT_EQ(0, play(file.path(), window_));
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(0, record_.Fast());
    }
    // Waits until port 0 has shown every picture of the clip before the last one is compared.
    ASSERT_TRUE(dahuatest::WaitShown(0, kClipPictures));
    EXPECT_GT(windowPsnr(kClipPictures - 1), 30.0);

    ASSERT_EQ(0, record_.Pause());
    // The stats are read while paused and give the count shown so far. The seek must then show
    // exactly one more picture.
    DhPlaySimPortStats stats{};
    ASSERT_EQ(0, DhPlaySim_PortStats(0, &stats));
    // the middle of the clip is picture 50, a key picture: the seek shows it
    ASSERT_EQ(0, record_.SetPos(50));
    ASSERT_TRUE(dahuatest::WaitShown(0, stats.picturesShown + 1));
    EXPECT_GT(windowPsnr(kClipPictures / 2), 30.0);

    // the capture holds the picture shown
    const std::string path = testing::TempDir() + "dahua_play_file_test_capture.jpg";
    OvSmsCaptureOpt capture = {0, path.c_str()};
    ASSERT_EQ(0, record_.Capture(&capture));
    // The journal must show the capture call with 1 as its last argument and a successful return.
    EXPECT_THAT(PlayerCalls({"PLAY_CatchPicEx"}).back(), testing::HasSubstr(", 1) -> 1"));
    // The buffer holds at most 4 MiB and is then cut to the bytes actually read, so a larger JPEG
    // would arrive cut short.
    std::vector<uint8_t> jpeg(4 << 20);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(nullptr, f);
    jpeg.resize(std::fread(jpeg.data(), 1, jpeg.size(), f));
    std::fclose(f);
    // The capture file is removed before decoding, so it does not remain even if a later assert
    // stops the test.
    std::remove(path.c_str());
    int width = 0;
    int height = 0;
    const std::vector<uint8_t> rgb = ovtest::djpegRgb(jpeg, &width, &height);
    ASSERT_EQ(kClipWidth, width);
    ASSERT_EQ(kClipHeight, height);
    // The captured picture is compared with FFmpeg's decode of the middle picture, the one the
    // seek put on screen.
    EXPECT_GT(playertest::psnr(rgb, playertest::ffmpegRgb(clipUnits(), kClipPictures / 2, kClipWidth, kClipHeight)),
              30.0);
}

}  // namespace
