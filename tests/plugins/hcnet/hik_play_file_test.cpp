// Local recordings played through slot 13 on the PlayCtrl stand-in.
#include "hik_play_file.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <playctrl/playctrl_sim_control.h>
#include <pstest/stream_files.h>

#include "playctrl_journal.h"

using hiktest::PlayerCalls;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

class HikPlayFileTest : public testing::Test {
protected:
    void SetUp() override {
        // Each test gets the shared picture stream written out as a recording file.
        path_ = pstest::WriteFile("recording.mp4", hiktest::PictureStream());
        PlayCtrlSim_ClearFaults();
        PlayCtrlSim_ClearJournal();
    }
    void TearDown() override {
        // Assigning an empty PlayFile releases the record's file, after which no port may be open.
        record_ = PlayFile();
        EXPECT_EQ(0, PlayCtrlSim_OpenPorts()) << "a file outlived its record";
        PlayCtrlSim_ClearFaults();
    }
    int32_t play(const std::string& path) {
        OvSmsPlayFileOpt opt = {path.c_str(), 0};
        // The option block carries the path and 0; Play calls are later checked to use window 0.
        return hik::PlayLocalFile(&opt, record_);
    }
    // The port the file was opened on, from the journal.
    static int32_t filePort() {
        const std::vector<std::string> lines = PlayerCalls({"PlayM4_OpenFile"});
        // stoi reads the port digits after 'PlayM4_OpenFile(' and stops at the following comma;
        // the answer is -1 when no file was opened.
        return lines.empty() ? -1 : std::stoi(lines.back().substr(std::string("PlayM4_OpenFile(").size()));
    }

    std::string path_;
    PlayFile record_;
};

TEST_F(HikPlayFileTest, AFileOfOursReportsItsTimeAndPositionsThatFollowThePicturesShown) {
    ASSERT_EQ(0, play(path_));
    int32_t seconds = -1;
    ASSERT_EQ(0, record_.GetFileTime(seconds));
    // At 40 ms a picture, the length in whole seconds is frames × 40 / 1000; for example, 50
    // pictures give 2000 ms, which is 2 seconds.
    EXPECT_EQ(hiktest::kPictureStreamFrames * 40 / 1000, seconds);

    ASSERT_TRUE(hiktest::WaitShown(filePort(), 10));
    // Pausing first keeps the shown count and the position from drifting apart between the two
    // reads.
    ASSERT_EQ(0, record_.Pause());
    PlayCtrlSimPortStats stats{};
    ASSERT_EQ(0, PlayCtrlSim_PortStats(filePort(), &stats));
    float percent = -1;
    ASSERT_EQ(0, record_.GetPos(percent));
    // the picture shown is the last one counted, 40 ms of the file's time apart
    const double shownMs = double(stats.picturesShown - 1) * 40;
    // For example, 11 pictures shown in a 2000 ms file give (11 - 1) × 40 = 400 ms, or 20 %, and
    // the check allows half a percent either way.
    EXPECT_NEAR(shownMs / (hiktest::kPictureStreamFrames * 40) * 100, percent, 0.5);

    ASSERT_EQ(0, record_.Resume());
    ASSERT_TRUE(hiktest::WaitShown(filePort(), stats.picturesShown + 5));
    float later = -1;
    ASSERT_EQ(0, record_.GetPos(later));
    // After resuming and five more pictures shown, the position has moved on.
    EXPECT_GT(later, percent);
}

TEST_F(HikPlayFileTest, SeekingEntersAtTheKeyPictureBeforeThePlace) {
    ASSERT_EQ(0, play(path_));
    ASSERT_EQ(0, record_.Pause());
    // key pictures every 25 of 50: 60 % is entered at 50 %
    ASSERT_EQ(0, record_.SetPos(60));
    ASSERT_EQ(0, record_.OneByOne());
    float percent = -1;
    // Polls every 5 ms, at most 2000 times, until the position reaches 49 %. A failed GetPos
    // leaves percent below 0, so the loop goes on.
    for (int i = 0; i < 2000 && (percent < 0 || percent < 49); ++i) {
        record_.GetPos(percent);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The position lands on the key picture at 50 %, not at the 60 % asked for, within 2.5 points.
    EXPECT_NEAR(50, percent, 2.5);
}

TEST_F(HikPlayFileTest, EveryControlAnswersZeroOrItsRefusalCode) {
    ASSERT_EQ(0, play(path_));
    float pos = 0;
    int32_t seconds = 0;
    const std::string jpeg = pstest::TempDir() + "/file.jpg";
    OvSmsCaptureOpt capture = {0, jpeg.c_str()};
    struct Case {
        const char* member;
        const char* call;
        int32_t refused;
        std::function<int32_t()> run;
    };
    // Each control answers 0, then -2016 when its player call is refused once; the two sound
    // controls answer -2017 instead.
    const std::vector<Case> cases = {
        {"Pause", "PlayM4_Pause", -2016, [&] { return record_.Pause(); }},
        {"Resume", "PlayM4_Pause", -2016, [&] { return record_.Resume(); }},
        {"Fast", "PlayM4_Fast", -2016, [&] { return record_.Fast(); }},
        {"Slow", "PlayM4_Slow", -2016, [&] { return record_.Slow(); }},
        {"Play", "PlayM4_Play", -2016, [&] { return record_.Play(12345); }},
        {"SetPos", "PlayM4_SetPlayPos", -2016, [&] { return record_.SetPos(10); }},
        {"GetPos", "PlayM4_GetPlayPos", -2016, [&] { return record_.GetPos(pos); }},
        {"GetFileTime", "PlayM4_GetFileTime", -2016, [&] { return record_.GetFileTime(seconds); }},
        {"OneByOne", "PlayM4_OneByOne", -2016, [&] { return record_.OneByOne(); }},
        {"PlaySound", "PlayM4_PlaySoundShare", -2017, [&] { return record_.PlaySound(); }},
        {"StopSound", "PlayM4_StopSoundShare", -2017, [&] { return record_.StopSound(); }},
        {"Capture", "PlayM4_GetJPEG", -2016, [&] { return record_.Capture(&capture); }},
    };
    // Waits for one shown picture so Capture has something to take.
    ASSERT_TRUE(hiktest::WaitShown(filePort(), 1));
    for (const Case& c : cases) {
        EXPECT_EQ(0, c.run()) << c.member;
        ASSERT_EQ(0, PlayCtrlSim_FailNext(c.call, 0));
        EXPECT_EQ(c.refused, c.run()) << c.member;
    }
    // the window given at opening is the one played into
    EXPECT_THAT(PlayerCalls({"PlayM4_Play"}), testing::Each(HasSubstr("(" + std::to_string(filePort()) + ", 0)")));
    const std::vector<uint8_t> picture = pstest::ReadFile(jpeg);
    ASSERT_GE(picture.size(), 2u);
    // The saved capture begins with the JPEG start-of-image marker.
    EXPECT_EQ(0xFF, picture[0]);
    EXPECT_EQ(0xD8, picture[1]);
    OvSmsCaptureOpt nowhere = {0, "/no/such/folder/file.jpg"};
    // A capture path in a missing folder answers -2016, as a refused call does.
    EXPECT_EQ(-2016, record_.Capture(&nowhere));
}

TEST_F(HikPlayFileTest, AnOpeningStepRefusedLeavesNothingOpen) {
    // A missing file answers -2005 and leaves no port open.
    EXPECT_EQ(-2005, play(pstest::TempDir() + "/missing.mp4"));
    EXPECT_EQ(0, PlayCtrlSim_OpenPorts());
    for (const char* step : {"PlayM4_GetPort", "PlayM4_OpenFile", "PlayM4_Play"}) {
        PlayCtrlSim_ClearJournal();
        ASSERT_EQ(0, PlayCtrlSim_FailNext(step, 0));
        EXPECT_EQ(-2005, play(path_)) << step;
        EXPECT_EQ(0, PlayCtrlSim_OpenPorts()) << step;
        // A failed open leaves the record's Pause empty.
        EXPECT_TRUE(record_.Pause.empty()) << step;
    }
    // The journal is cleared each round, so it holds only the last one: with Play refused after
    // the file opened, the file is closed and then its port freed.
    EXPECT_THAT(PlayerCalls({"PlayM4_CloseFile", "PlayM4_FreePort"}),
                ElementsAre(HasSubstr("PlayM4_CloseFile("), HasSubstr("PlayM4_FreePort(")));
    // A null option block also answers -2005.
    EXPECT_EQ(-2005, hik::PlayLocalFile(nullptr, record_));
}

}  // namespace
