// The recorder-stream decoders over the PlayCtrl stand-in: what they ask of
// the player (its journal), what they answer, and what they record.
#include "hik_play_dec.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <playctrl/playctrl_sim_control.h>
#include <pstest/stream_files.h>

#include "hik_live_play_dec.h"
#include "hik_rcd_dec.h"
#include "jpeg_data_imp.h"
#include "playctrl_journal.h"

using hiktest::PictureStream;
using hiktest::PlayerCalls;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;

namespace {

// The header length the player expects, which the journal shows as 40 bytes.
const int32_t kHeader = PLAYM4_HEADER_SIZE;

// Copies bytes [from, to) of the shared test stream; callers keep both bounds within its size.
std::vector<uint8_t> slice(std::size_t from, std::size_t to) {
    const std::vector<uint8_t>& s = PictureStream();
    return std::vector<uint8_t>(s.begin() + std::ptrdiff_t(from), s.begin() + std::ptrdiff_t(to));
}

// What a shell command prints on standard output and standard error.
std::string run(const std::string& command) {
    std::string out;
    // Appending 2>&1 folds standard error into the pipe. If popen fails, an empty string is
    // returned.
    if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[256];
        // fgets reads up to 255 characters at a time, so a long line arrives in several pieces
        // that are joined in order.
        while (std::fgets(buffer, sizeof buffer, pipe)) {
            out += buffer;
        }
        pclose(pipe);
    }
    return out;
}

class HikPlayDecTest : public testing::Test {
protected:
    void SetUp() override {
        // Calls PictureStream once so the stream exists before the test's first slice, then starts
        // with no injected faults and an empty journal.
        PictureStream();
        PlayCtrlSim_ClearFaults();
        PlayCtrlSim_ClearJournal();
    }
    void TearDown() override {
        // Both decoders are released before ports are counted, since release is what frees a
        // decoder's port; any port still open fails the test.
        live_.reset();
        rcd_.reset();
        EXPECT_EQ(0, PlayCtrlSim_OpenPorts()) << "a decoder left its port behind";
        PlayCtrlSim_ClearFaults();
    }
    // Offers bytes [from, to) in chunks of `chunk`, each again while refused.
    template <class Dec>
    void feed(Dec& dec, std::size_t from, std::size_t to, std::size_t chunk = 4096) {
        const std::vector<uint8_t>& s = PictureStream();
        // The last chunk is cut at `to`. For example, from 40 to 9000 in chunks of 4096 gives
        // 4096, 4096 and then 768.
        for (std::size_t at = from; at < to;) {
            const int32_t n = int32_t(std::min(chunk, to - at));
            if (dec.InputData(OV::STREAM_HIK, s.data() + at, n) == 0) {
                at += std::size_t(n);
            }
        }
    }
    // The static casts hold only for decoders made by hik::MakeLivePlayDec and MakeRcdPlayDec; the
    // port is read from the concrete decoder's core.
    int32_t livePort() const { return boost::static_pointer_cast<hik::HikLivePlayDec>(live_)->core().Port(); }
    int32_t rcdPort() const { return boost::static_pointer_cast<hik::HikRcdDec>(rcd_)->core().Port(); }

    boost::shared_ptr<OV::LivePlayDec> live_;
    boost::shared_ptr<OV::RcdPlayDec> rcd_;
};

// Only stream type 1 gets a decoder, and refused types never reach PlayM4_GetPort.
TEST_F(HikPlayDecTest, OnlyStreamTypeOneGetsADecoderAndNoPortIsTakenForOthers) {
    for (int32_t type : {-1, 0, 2, 3}) {
        EXPECT_FALSE(hik::MakeLivePlayDec(type)) << type;
        EXPECT_FALSE(hik::MakeRcdPlayDec(type)) << type;
    }
    EXPECT_EQ(0, PlayCtrlSim_CountCalls("PlayM4_GetPort"));
    live_ = hik::MakeLivePlayDec(1);
    rcd_ = hik::MakeRcdPlayDec(1);
    ASSERT_TRUE(live_ && rcd_);
    // A live decoder sets its port's stream open mode to 0 and a recorded one sets it to 1, in the
    // order they were made.
    EXPECT_THAT(PlayerCalls({"PlayM4_SetStreamOpenMode"}),
                ElementsAre("PlayM4_SetStreamOpenMode(" + std::to_string(livePort()) + ", 0) -> 1",
                            "PlayM4_SetStreamOpenMode(" + std::to_string(rcdPort()) + ", 1) -> 1"));
}

TEST_F(HikPlayDecTest, ACreationStepRefusedGivesNoDecoderAndFreesThePort) {
    // Each creation step is refused once for each decoder kind. A port taken before the refused
    // step must be freed, so none stays open.
    for (const char* step : {"PlayM4_GetPort", "PlayM4_SetStreamOpenMode"}) {
        ASSERT_EQ(0, PlayCtrlSim_FailNext(step, 0));
        EXPECT_FALSE(hik::MakeLivePlayDec(1)) << step;
        ASSERT_EQ(0, PlayCtrlSim_FailNext(step, 0));
        EXPECT_FALSE(hik::MakeRcdPlayDec(1)) << step;
        EXPECT_EQ(0, PlayCtrlSim_OpenPorts()) << step;
    }
}

TEST_F(HikPlayDecTest, DataBeforeTheHeaderIsDroppedAndTheHeaderStartsPlayback) {
    live_ = hik::MakeLivePlayDec(1);
    ASSERT_TRUE(live_);
    ASSERT_EQ(0, live_->SetWnd(0));
    // Bytes from after the header, offered before any header, are answered 0 but open no stream.
    const std::vector<uint8_t> early = slice(kHeader, kHeader + 100);
    EXPECT_EQ(0, live_->InputData(1, early.data(), int32_t(early.size())));
    EXPECT_EQ(0, PlayCtrlSim_CountCalls("PlayM4_OpenStream"));
    // A null pointer with a nonzero length is refused with -1.
    EXPECT_EQ(-1, live_->InputData(1, nullptr, 10));

    // The header opens the stream and starts playing into window 0. It is not passed on as data:
    // only two of the three journaled call names appear.
    EXPECT_EQ(0, live_->InputData(1, PictureStream().data(), kHeader));
    const std::string port = std::to_string(livePort());
    EXPECT_THAT(PlayerCalls({"PlayM4_OpenStream", "PlayM4_Play", "PlayM4_InputData"}),
                ElementsAre("PlayM4_OpenStream(" + port + ", header \"IMKH\", 40, 20971520) -> 1",
                            "PlayM4_Play(" + port + ", 0) -> 1"));
    feed(*live_, kHeader, PictureStream().size());
    // the last picture waits for a pack after it, as in any stream in progress
    EXPECT_TRUE(hiktest::WaitShown(livePort(), 1));
}

// A feeder that joined a stream late meets a 40-byte chunk that is no header:
// the stream opens without one and the chunk goes in as data, so neither the
// open nor the chunk is refused again and again.
TEST_F(HikPlayDecTest, AFortyByteChunkThatIsNoHeaderOpensTheStreamWithoutOne) {
    rcd_ = hik::MakeRcdPlayDec(1);
    ASSERT_TRUE(rcd_);
    // Bytes 40 to 80 are as long as a header but are not one.
    const std::vector<uint8_t> chunk = slice(kHeader, 2 * kHeader);
    EXPECT_EQ(0, rcd_->InputData(1, chunk.data(), kHeader));
    const std::string port = std::to_string(rcdPort());
    // The journal expects the header open to fail with the header error, then a headerless open,
    // then the same 40 bytes taken as data.
    EXPECT_THAT(PlayerCalls({"PlayM4_OpenStream", "PlayM4_InputData"}),
                ElementsAre(HasSubstr("-> 0 (error " + std::to_string(PLAYM4_HEADER_ERROR) + ")"),
                            "PlayM4_OpenStream(" + port + ", NULL, 0, 20971520) -> 1",
                            "PlayM4_InputData(" + port + ", 40 bytes) -> 1"));
    feed(*rcd_, 2 * kHeader, PictureStream().size());
    // Without a header, every picture but the last is still shown.
    EXPECT_TRUE(hiktest::WaitShown(rcdPort(), hiktest::kPictureStreamFrames - 1));
}

TEST_F(HikPlayDecTest, AHeaderThePlayerRefusesLeavesTheDecoderClosedUntilOneIsTaken) {
    rcd_ = hik::MakeRcdPlayDec(1);
    ASSERT_TRUE(rcd_);
    // The injected order error makes the header open fail, so the decoder answers -1 and does not
    // play. The same header offered again opens the stream and plays.
    ASSERT_EQ(0, PlayCtrlSim_FailNext("PlayM4_OpenStream", PLAYM4_ORDER_ERROR));
    EXPECT_EQ(-1, rcd_->InputData(1, PictureStream().data(), kHeader));
    EXPECT_EQ(0, PlayCtrlSim_CountCalls("PlayM4_Play"));
    EXPECT_EQ(0, rcd_->InputData(1, PictureStream().data(), kHeader));
    EXPECT_EQ(1, PlayCtrlSim_CountCalls("PlayM4_Play"));
}

TEST_F(HikPlayDecTest, RecordingStartedAfterPlaybackBeganHoldsTheHeaderThenWhatCameAfter) {
    live_ = hik::MakeLivePlayDec(1);
    ASSERT_TRUE(live_);
    // Recording starts halfway through, after the header and the first half have gone in.
    const std::size_t half = PictureStream().size() / 2;
    feed(*live_, 0, kHeader);
    feed(*live_, kHeader, half);
    const std::string path = pstest::TempDir() + "/after.mp4";
    ASSERT_EQ(0, live_->StartSave(path.c_str()));
    // a second start while recording changes nothing
    ASSERT_EQ(0, live_->StartSave((pstest::TempDir() + "/second.mp4").c_str()));
    feed(*live_, half, PictureStream().size(), 1000);
    ASSERT_EQ(0, live_->StopSave());
    // A second StopSave with nothing recording still answers 0.
    ASSERT_EQ(0, live_->StopSave());

    // The expected file is the header saved earlier, followed by exactly the bytes fed after
    // StartSave.
    std::vector<uint8_t> want = slice(0, kHeader);
    const std::vector<uint8_t> rest = slice(half, PictureStream().size());
    want.insert(want.end(), rest.begin(), rest.end());
    EXPECT_EQ(want, pstest::ReadFile(path));
    // The second StartSave put no bytes at its path.
    EXPECT_TRUE(pstest::ReadFile(pstest::TempDir() + "/second.mp4").empty());
    // A path whose folder does not exist is refused with -1.
    EXPECT_EQ(-1, live_->StartSave((pstest::TempDir() + "/no/such/folder.mp4").c_str()));
}

TEST_F(HikPlayDecTest, RecordingStartedBeforeTheStreamIsTheWholeStream) {
    live_ = hik::MakeLivePlayDec(1);
    ASSERT_TRUE(live_);
    const std::string path = pstest::TempDir() + "/whole.mp4";
    ASSERT_EQ(0, live_->StartSave(path.c_str()));
    feed(*live_, 0, kHeader);
    // Feeding in uneven 777-byte chunks still yields a recording equal to the stream byte for
    // byte.
    feed(*live_, kHeader, PictureStream().size(), 777);
    ASSERT_EQ(0, live_->StopSave());
    EXPECT_EQ(PictureStream(), pstest::ReadFile(path));
    // FFmpeg reads the recording alone, every picture of it, without a complaint
    EXPECT_EQ(std::to_string(hiktest::kPictureStreamFrames) + "\n",
              run("ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames "
                  "-of csv=p=0 " +
                  path));
    // With -v error, ffmpeg prints only errors, so empty output means it decoded the file with no
    // error reported.
    EXPECT_EQ("", run("ffmpeg -nostdin -hide_banner -v error -i " + path + " -f null -"));
}

// A block the player refuses: a live decoder drops it from the picture but
// keeps it in the recording and answers 0; a recorded decoder answers -1 and
// keeps nothing, so the same block offered again is recorded once.
TEST_F(HikPlayDecTest, ARefusedBlockIsDroppedLiveAndOfferedAgainRecorded) {
    struct Case {
        bool live;
        int32_t answer;
        std::size_t copies;
    };
    // Each case makes one decoder kind and assigns nullptr to the other. This releases the decoder
    // left from the previous case, so TearDown finds no stray port.
    for (const Case& c : {Case{true, 0, 2}, Case{false, -1, 1}}) {
        live_ = c.live ? hik::MakeLivePlayDec(1) : nullptr;
        rcd_ = c.live ? nullptr : hik::MakeRcdPlayDec(1);
        auto input = [&](const std::vector<uint8_t>& b) {
            return c.live ? live_->InputData(1, b.data(), int32_t(b.size()))
                          : rcd_->InputData(1, b.data(), int32_t(b.size()));
        };
        const std::string path = pstest::TempDir() + "/refused.mp4";
        // Only the live case records; the recorded case skips StartSave and checks nothing on
        // disk.
        ASSERT_EQ(0, c.live ? live_->StartSave(path.c_str()) : 0);
        ASSERT_EQ(0, input(slice(0, kHeader)));
        const std::vector<uint8_t> block = slice(kHeader, kHeader + 500);
        // The player refuses only the next InputData, so the first offer of the block is refused
        // and the second is taken.
        ASSERT_EQ(0, PlayCtrlSim_FailNext("PlayM4_InputData", PLAYM4_BUF_OVER));
        EXPECT_EQ(c.answer, input(block)) << c.live;
        EXPECT_EQ(0, input(block)) << c.live;
        if (c.live) {
            live_->StopSave();
            // For the live case the file holds the header plus the block twice, 40 + 2 × 500 =
            // 1040 bytes, because the refused offer was recorded too.
            EXPECT_EQ(kHeader + c.copies * block.size(), pstest::ReadFile(path).size());
        }
    }
}

TEST_F(HikPlayDecTest, ReleasingAnOpenDecoderStopsClosesAndFreesItsPort) {
    rcd_ = hik::MakeRcdPlayDec(1);
    ASSERT_TRUE(rcd_);
    ASSERT_EQ(0, rcd_->InputData(1, PictureStream().data(), kHeader));
    const std::string port = std::to_string(rcdPort());
    // Clearing the journal after opening leaves only the calls made by release.
    PlayCtrlSim_ClearJournal();
    rcd_.reset();
    // Release stops shared sound, stops playback, closes the stream and frees the port, in that
    // order.
    EXPECT_THAT(PlayerCalls({"PlayM4_StopSoundShare", "PlayM4_Stop", "PlayM4_CloseStream", "PlayM4_FreePort"}),
                ElementsAre("PlayM4_StopSoundShare(" + port + ") -> 1", "PlayM4_Stop(" + port + ") -> 1",
                            "PlayM4_CloseStream(" + port + ") -> 1", "PlayM4_FreePort(" + port + ") -> 1"));
}

TEST_F(HikPlayDecTest, SpeedFactorsMapOntoPauseAndSteps) {
    rcd_ = hik::MakeRcdPlayDec(1);
    ASSERT_TRUE(rcd_);
    ASSERT_EQ(0, rcd_->SetWnd(0));
    ASSERT_EQ(0, rcd_->InputData(1, PictureStream().data(), kHeader));
    const std::string p = std::to_string(rcdPort());
    // Every factor that does not pause first lifts the pause and restarts normal play, then steps
    // from there.
    const std::string on = "PlayM4_Pause(" + p + ", 0)", play = "PlayM4_Play(" + p + ", 0)";
    const std::string fast = "PlayM4_Fast(" + p + ")", slow = "PlayM4_Slow(" + p + ")";
    struct Case {
        float factor;
        std::vector<std::string> calls;
    };
    // The expected steps follow log2 of the factor cut toward zero: 0.2 gives about -2.32, so two
    // slows; 3.0 gives about 1.58, so one fast; 1.99 gives none. At -4 or below (0.0625, 0.05)
    // playback only pauses, and steps stop at three (8 and 100 both give three fasts). NaN makes
    // no call but still answers 0.
    const std::vector<Case> cases = {
        {0.05f, {"PlayM4_Pause(" + p + ", 1)"}},
        {0.0625f, {"PlayM4_Pause(" + p + ", 1)"}},
        {0.1f, {on, play, slow, slow, slow}},
        {0.125f, {on, play, slow, slow, slow}},
        {0.2f, {on, play, slow, slow}},
        {0.5f, {on, play, slow}},
        {1.0f, {on, play}},
        {1.99f, {on, play}},
        {2.0f, {on, play, fast}},
        {3.0f, {on, play, fast}},
        {4.0f, {on, play, fast, fast}},
        {8.0f, {on, play, fast, fast, fast}},
        {100.0f, {on, play, fast, fast, fast}},
        {std::numeric_limits<float>::quiet_NaN(), {}},
    };
    for (const Case& c : cases) {
        PlayCtrlSim_ClearJournal();
        EXPECT_EQ(0, rcd_->SetSpeed(c.factor));
        std::vector<std::string> calls;
        for (const std::string& line : PlayerCalls({"PlayM4_Pause", "PlayM4_Play", "PlayM4_Fast", "PlayM4_Slow"})) {
            // Each journal line is cut before its ' ->' result, so only the call and its arguments
            // are compared.
            calls.push_back(line.substr(0, line.find(" ->")));
        }
        EXPECT_THAT(calls, ElementsAreArray(c.calls)) << "speed " << c.factor;
    }
}

TEST_F(HikPlayDecTest, CaptureGivesThePictureShownAsAJpegOfItsSize) {
    rcd_ = hik::MakeRcdPlayDec(1);
    ASSERT_TRUE(rcd_);
    // Before any picture is shown, Capture returns no JPEG.
    EXPECT_FALSE(rcd_->Capture()) << "nothing shown yet";
    feed(*rcd_, 0, kHeader);
    feed(*rcd_, kHeader, PictureStream().size());
    ASSERT_TRUE(hiktest::WaitShown(rcdPort(), 5));
    const boost::shared_ptr<OV::JpegData> jpeg = rcd_->Capture();
    ASSERT_TRUE(jpeg);
    tjhandle tj = tjInitDecompress();
    int width = 0, height = 0, sub = 0, colors = 0;
    // turbojpeg reads only the JPEG header to get the picture's width and height.
    EXPECT_EQ(0, tjDecompressHeader3(tj, jpeg->Data(), static_cast<unsigned long>(jpeg->Size()), &width, &height, &sub,
                                     &colors));
    tjDestroy(tj);
    EXPECT_EQ(320, width);
    EXPECT_EQ(240, height);
    // Once pictures are shown, the played time is positive, and turning sound on and off both
    // answer 0.
    EXPECT_GT(rcd_->GetPlayedTime(), 0);
    EXPECT_EQ(0, rcd_->OpenSound());
    EXPECT_EQ(0, rcd_->CloseSound());
}

// A stand-in for PlayM4_GetJPEG whose picture needs the sizes of a script in
// turn: one entry per call.
std::vector<uint32_t> g_needed;
// Index of the next script entry, advanced on every call.
std::size_t g_call = 0;
// The room offered on each call, in order, for the test to compare.
std::vector<uint32_t> g_rooms;

int32_t scriptedJpeg(int32_t, uint8_t* buffer, uint32_t room, uint32_t* size) {
    g_rooms.push_back(room);
    // min clamps the index, so once the script runs out its last size is used again.
    const uint32_t need = g_needed[std::min(g_call++, g_needed.size() - 1)];
    *size = need;
    // A zero need or a need larger than the room returns 0, after reporting the needed size
    // through *size.
    if (need == 0 || need > room) {
        return 0;
    }
    // A marker byte at the picture's last position lets the test check that the result ends
    // exactly there.
    buffer[need - 1] = 0xD9;
    return 1;
}

TEST(CaptureJpegTest, APictureLargerThanTheUsualBufferIsTakenWithTheRoomItNeeds) {
    struct Case {
        std::vector<uint32_t> needed;
        std::vector<uint32_t> rooms;
        int32_t size;  // 0: no picture
    };
    const uint32_t usual = hik::kJpegBufferBytes;
    // The first try always offers kJpegBufferBytes of room. A larger reported size is retried with
    // that much room, at most twice, so a picture that grows three times gives up. A need above
    // kJpegMaxBytes is not retried, and a need of 0 gives no picture.
    const std::vector<Case> cases = {
        {{1000}, {usual}, 1000},
        {{5000000}, {usual, 5000000}, 5000000},
        // the picture grew between the calls
        {{5000000, 6000000}, {usual, 5000000, 6000000}, 6000000},
        {{5000000, 6000000, 7000000}, {usual, 5000000, 6000000}, 0},
        {{hik::kJpegMaxBytes + 1}, {usual}, 0},
        {{0}, {usual}, 0},
    };
    for (const Case& c : cases) {
        g_needed = c.needed;
        g_call = 0;
        g_rooms.clear();
        // CaptureJpeg takes the port and the JPEG call to use, here the script.
        const boost::shared_ptr<hik::JpegDataImp> jpeg = hik::CaptureJpeg(0, &scriptedJpeg);
        EXPECT_EQ(c.rooms, g_rooms) << c.needed.back();
        ASSERT_EQ(c.size != 0, bool(jpeg)) << c.needed.back();
        if (jpeg) {
            EXPECT_EQ(c.size, jpeg->Size());
            EXPECT_EQ(0xD9, jpeg->Data()[c.size - 1]);
        }
    }
}

}  // namespace
