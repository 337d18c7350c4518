// The decoders of slots 29 and 30 on the player stand-in: which calls they
// make, what they record, and how refusals and speeds come out.
#include "dahua_live_play_dec.h"
#include "dahua_rcd_dec.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dhplay/dhplay_sim_control.h>

#include "dhplay_journal.h"

using dahuatest::AllPlayerCalls;
using dahuatest::PlayerCalls;
using testing::ElementsAre;

namespace {

// A file that cannot be opened reads as empty, which is how the tests tell that nothing was saved.
std::vector<uint8_t> readFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f) {
        uint8_t buf[4096];
        std::size_t got = 0;
        while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) {
            bytes.insert(bytes.end(), buf, buf + got);
        }
        std::fclose(f);
    }
    return bytes;
}

class DahuaPlayDecTest : public testing::Test {
protected:
    // Faults and the journal are cleared so each test sees only its own injected failures and
    // calls.
    void SetUp() override {
        DhPlaySim_ClearFaults();
        DhPlaySim_ClearJournal();
    }
    void TearDown() override {
        // Every decoder must have released its port by the end; files made through tempPath are
        // removed even when a test fails.
        EXPECT_EQ(0, DhPlaySim_OpenPorts()) << "a decoder outlived its holder";
        DhPlaySim_ClearFaults();
        for (const std::string& path : paths_) {
            std::remove(path.c_str());
        }
    }
    std::string tempPath(const std::string& name) {
        paths_.push_back(testing::TempDir() + "dahua_play_dec_test_" + name);
        return paths_.back();
    }
    std::vector<std::string> paths_;
};

TEST_F(DahuaPlayDecTest, OnlyTheRecordersStreamTypeGetsADecoderWithItsStreamOpen) {
    // A stream type other than the recorder's gives no decoder and makes no player call.
    EXPECT_FALSE(dahua::MakeLivePlayDec(OV::STREAM_HIK));
    EXPECT_FALSE(dahua::MakeRcdPlayDec(OV::STREAM_H264));
    EXPECT_TRUE(AllPlayerCalls().empty());
    {
        const boost::shared_ptr<OV::LivePlayDec> live = dahua::MakeLivePlayDec(OV::STREAM_DAHUA);
        ASSERT_TRUE(live);
        const boost::shared_ptr<OV::RcdPlayDec> recorded = dahua::MakeRcdPlayDec(OV::STREAM_DAHUA);
        ASSERT_TRUE(recorded);
    }
    // The live decoder opens in mode 0 with a 1024000-byte buffer and the recorded one in mode 1
    // with ten times that; recorded, declared last, is closed and released first.
    EXPECT_THAT(AllPlayerCalls(),
                ElementsAre("PLAY_GetFreePort(0) -> 1", "PLAY_SetStreamOpenMode(0, 0) -> 1",
                            "PLAY_OpenStream(0, NULL, 0, 1024000) -> 1", "PLAY_GetFreePort(1) -> 1",
                            "PLAY_SetStreamOpenMode(1, 1) -> 1", "PLAY_OpenStream(1, NULL, 0, 10240000) -> 1",
                            "PLAY_CloseStream(1) -> 1", "PLAY_ReleasePort(1) -> 1", "PLAY_CloseStream(0) -> 1",
                            "PLAY_ReleasePort(0) -> 1"));
}

TEST_F(DahuaPlayDecTest, EachFailingStepOfCreationGivesNoDecoderAndThePortBack) {
    for (const char* step : {"PLAY_GetFreePort", "PLAY_SetStreamOpenMode", "PLAY_OpenStream"}) {
        // Failing any one of the three creation steps gives no decoder, and the open port count
        // stays 0, so a port taken before the failure is given back.
        DhPlaySim_FailNext(step, 0);
        EXPECT_FALSE(dahua::MakeRcdPlayDec(OV::STREAM_DAHUA)) << step;
        EXPECT_EQ(0, DhPlaySim_OpenPorts()) << step;
    }
}

TEST_F(DahuaPlayDecTest, SetWndPlaysIntoTheWindowAndReleaseStopsThePort) {
    {
        const boost::shared_ptr<OV::LivePlayDec> live = dahua::MakeLivePlayDec(OV::STREAM_DAHUA);
        ASSERT_TRUE(live);
        DhPlaySim_FailNext("PLAY_Play", 0);
        // A refused play makes SetWnd return -1; destroying the decoder after a successful play
        // stops its port.
        EXPECT_EQ(-1, live->SetWnd(7));
        EXPECT_EQ(0, live->SetWnd(0));
    }
    EXPECT_THAT(PlayerCalls({"PLAY_Play", "PLAY_Stop"}),
                ElementsAre("PLAY_Play(0, 7) -> 0 (error 99)", "PLAY_Play(0, 0) -> 1", "PLAY_Stop(0) -> 1"));
}

TEST_F(DahuaPlayDecTest, RefusedInputIsOfferedAgainWhenRecordedAndRecordedAnywayWhenLive) {
    const uint8_t block[] = {1, 2, 3, 4, 5};
    struct Case {
        bool live;
        int32_t result;
        std::size_t recorded;
    };
    // Under a full-buffer refusal a live decoder returns 0 and its recording still gets all 5
    // bytes; a recorded decoder returns -1 so the caller can offer the block again, and saves
    // nothing.
    for (const Case c : {Case{true, 0, sizeof block}, Case{false, -1, 0}}) {
        const std::string path = tempPath(c.live ? "live.dav" : "recorded.dav");
        {
            boost::shared_ptr<OV::LivePlayDec> live;
            boost::shared_ptr<OV::RcdPlayDec> recorded;
            if (c.live) {
                live = dahua::MakeLivePlayDec(OV::STREAM_DAHUA);
                ASSERT_TRUE(live);
                ASSERT_EQ(0, live->StartSave(path.c_str()));
            } else {
                recorded = dahua::MakeRcdPlayDec(OV::STREAM_DAHUA);
                ASSERT_TRUE(recorded);
            }
            DhPlaySim_FailNext("PLAY_InputData", DHPLAY_BUF_OVER);
            const int32_t result = c.live ? live->InputData(OV::STREAM_DAHUA, block, sizeof block)
                                          : recorded->InputData(OV::STREAM_DAHUA, block, sizeof block);
            EXPECT_EQ(c.result, result) << c.live;
        }
        EXPECT_EQ(c.recorded, readFile(path).size()) << c.live;
    }
}

TEST_F(DahuaPlayDecTest, SecondStartSaveKeepsTheFirstFileAndStopSaveClosesIt) {
    const std::string first = tempPath("first.dav");
    const std::string second = tempPath("second.dav");
    const boost::shared_ptr<OV::LivePlayDec> live = dahua::MakeLivePlayDec(OV::STREAM_DAHUA);
    ASSERT_TRUE(live);
    const std::vector<uint8_t>& stream = dahuatest::ClipStream();
    const int32_t half = int32_t(stream.size() / 2);
    ASSERT_EQ(0, live->InputData(OV::STREAM_DAHUA, stream.data(), 1000));  // before any recording: not saved
    ASSERT_EQ(0, live->StartSave(first.c_str()));
    // The second StartSave returns 0 but recording stays in the first file; bytes after StopSave
    // are dropped, so the first file holds exactly bytes 1000 up to half.
    EXPECT_EQ(0, live->StartSave(second.c_str()));
    EXPECT_EQ(0, live->InputData(OV::STREAM_DAHUA, stream.data() + 1000, half - 1000));
    EXPECT_EQ(0, live->StopSave());
    EXPECT_EQ(0, live->InputData(OV::STREAM_DAHUA, stream.data() + half, 100));
    EXPECT_EQ(std::vector<uint8_t>(stream.begin() + 1000, stream.begin() + half), readFile(first));
    EXPECT_TRUE(readFile(second).empty());
    // A path in a folder that does not exist makes StartSave return -1.
    EXPECT_EQ(-1, live->StartSave("/nonexistent/folder/x.dav"));
}

TEST_F(DahuaPlayDecTest, SpeedsStartFromNormalPlayAndStepFromThere) {
    const boost::shared_ptr<OV::RcdPlayDec> dec = dahua::MakeRcdPlayDec(OV::STREAM_DAHUA);
    ASSERT_TRUE(dec);
    ASSERT_EQ(0, dec->SetWnd(0));
    struct Case {
        float speed;
        std::vector<std::string> calls;
    };
    const std::string fast = "PLAY_Fast(0)";
    const std::string slow = "PLAY_Slow(0)";
    const std::string play = "PLAY_Play(0, 0)";
    const std::string resume = "PLAY_Pause(0, 0)";
    // 0.05 only pauses; every other speed resumes and plays at normal, then steps: 0.1, 0.2 and
    // 0.3 slow three, two and one times, 3, 5 and 10 speed up one, two and three times, and 1.0
    // does not step.
    const Case cases[] = {
        {0.05f, {"PLAY_Pause(0, 1)"}},
        {0.1f, {resume, play, slow, slow, slow}},
        {0.2f, {resume, play, slow, slow}},
        {0.3f, {resume, play, slow}},
        {1.0f, {resume, play}},
        {3.0f, {resume, play, fast}},
        {5.0f, {resume, play, fast, fast}},
        {10.0f, {resume, play, fast, fast, fast}},
    };
    for (const Case& c : cases) {
        // The journal is cleared before each speed and each line is cut before " ->", so only the
        // calls and their arguments are compared.
        DhPlaySim_ClearJournal();
        EXPECT_EQ(0, dec->SetSpeed(c.speed));
        std::vector<std::string> calls;
        for (const std::string& line : AllPlayerCalls()) {
            calls.push_back(line.substr(0, line.find(" ->")));
        }
        EXPECT_EQ(c.calls, calls) << c.speed;
    }
}

TEST_F(DahuaPlayDecTest, RecordedStreamPlaysAndReportsItsTimeAndCaptures) {
    const boost::shared_ptr<OV::RcdPlayDec> dec = dahua::MakeRcdPlayDec(OV::STREAM_DAHUA);
    ASSERT_TRUE(dec);
    ASSERT_EQ(0, dec->SetWnd(0));
    EXPECT_FALSE(dec->Capture()) << "nothing shown yet";
    const std::vector<uint8_t>& stream = dahuatest::ClipStream();
    dec->SetSpeed(16.0f);
    // A refused piece is offered again at the same position; only an accepted piece moves on, at
    // most 65536 bytes at a time.
    for (std::size_t at = 0; at < stream.size();) {
        const int32_t piece = int32_t(std::min<std::size_t>(65536, stream.size() - at));
        if (dec->InputData(OV::STREAM_DAHUA, stream.data() + at, piece) == 0) {
            at += std::size_t(piece);
        }
    }
    // After 50 shown frames on port 0, frames 40 ms apart from 0 put the 50th at 49 * 40 = 1960
    // ms, the least the played time may report.
    ASSERT_TRUE(dahuatest::WaitShown(0, 50));
    EXPECT_GE(dec->GetPlayedTime(), 49 * 40);
    const boost::shared_ptr<OV::JpegData> jpeg = dec->Capture();
    ASSERT_TRUE(jpeg);
    ASSERT_GT(jpeg->Size(), 2);
    // Bytes 0xFF 0xD8 open every JPEG file, so the capture is checked to be JPEG data.
    EXPECT_EQ(0xFF, jpeg->Data()[0]);
    EXPECT_EQ(0xD8, jpeg->Data()[1]);
    EXPECT_THAT(PlayerCalls({"PLAY_GetPicJPEG"}).back(), testing::StartsWith("PLAY_GetPicJPEG(0, 3110400, 50) -> 1"));
    EXPECT_EQ(0, dec->OpenSound());
    EXPECT_EQ(0, dec->CloseSound());
}

}  // namespace
