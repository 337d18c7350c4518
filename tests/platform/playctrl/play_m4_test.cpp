// The PlayCtrl stand-in through its C calls, with recorder streams packed in
// memory from pictures encoded by FFmpeg (libx264, no B-frames).
#include <playctrl/play_m4.h>
#include <playctrl/playctrl_sim_control.h>

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <mpegps/ps_muxer.h>
#include <pstest/media_sample.h>
#include <pstest/ps_builder.h>

namespace {

const int kFrames = 50;
const uint32_t kBuffer = 65536;

// The header first, then one pack per picture at 25 pictures a second; H.264
// unless the encoder is libx265.
std::vector<uint8_t> recorderStream(int width, int height, int frames, const std::string& encoder = "libx264") {
    pstest::VideoParams params;
    params.encoder = encoder;
    params.preset = encoder == "libx265" ? "ultrafast" : params.preset;
    params.width = width;
    params.height = height;
    params.frames = frames;
    return pstest::MuxStream(encoder == "libx265" ? PS_MUXER_HIK_H265 : PS_MUXER_HIK, pstest::encodeVideo(params),
                             width, height, 1000);
}

const std::vector<uint8_t>& smallStream() {
    static const std::vector<uint8_t> stream = recorderStream(320, 240, kFrames);
    return stream;
}

PlayCtrlSimPortStats statsOf(int32_t port) {
    PlayCtrlSimPortStats s{};
    EXPECT_EQ(0, PlayCtrlSim_PortStats(port, &s));
    return s;
}

// Waits (bounded) until the port has shown `count` pictures.
bool waitShown(int32_t port, int64_t count) {
    for (int i = 0; i < 2000; ++i) {
        if (statsOf(port).picturesShown >= count) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Whether the position of a file's port comes to 1 (the file has ended).
bool waitEnded(int32_t port) {
    for (int i = 0; i < 2000; ++i) {
        if (PlayM4_GetPlayPos(port) == 1.0f) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

class PlayM4Test : public ::testing::Test {
protected:
    void SetUp() override {
        PlayCtrlSim_ClearFaults();
        PlayCtrlSim_ClearJournal();
        ASSERT_EQ(PLAYM4_TRUE, PlayM4_GetPort(&port_));
    }
    void TearDown() override {
        PlayM4_Stop(port_);
        PlayM4_CloseStream(port_);
        PlayM4_CloseFile(port_);
        EXPECT_EQ(PLAYM4_TRUE, PlayM4_FreePort(port_));
        EXPECT_EQ(0, PlayCtrlSim_OpenPorts());
    }
    void openRecorded(uint32_t buffer) {
        ASSERT_EQ(PLAYM4_TRUE, PlayM4_SetStreamOpenMode(port_, PLAYM4_STREAM_FILE));
        ASSERT_EQ(PLAYM4_TRUE, PlayM4_OpenStream(port_, smallStream().data(), PLAYM4_HEADER_SIZE, buffer));
    }
    // Offers the body in 4 KiB chunks, each again after 1 ms while refused;
    // returns how many offers were refused.
    int feedBody() {
        const std::vector<uint8_t>& s = smallStream();
        int refused = 0;
        for (std::size_t at = PLAYM4_HEADER_SIZE; at < s.size();) {
            const uint32_t n = uint32_t(std::min<std::size_t>(4096, s.size() - at));
            if (PlayM4_InputData(port_, s.data() + at, n) == PLAYM4_TRUE) {
                at += n;
            } else {
                EXPECT_EQ(uint32_t(PLAYM4_BUF_OVER), PlayM4_GetLastError(port_));
                ++refused;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        return refused;
    }
    int32_t port_ = -1;
};

TEST_F(PlayM4Test, RecordedFeederFasterThanPlayGetsBackPressureAndLosesNoPicture) {
    openRecorded(kBuffer);
    ASSERT_EQ(PLAYM4_TRUE, PlayM4_Play(port_, 0));
    EXPECT_GT(feedBody(), 0);
    // the last picture waits for a pack after it, as a stream in progress does
    ASSERT_TRUE(waitShown(port_, kFrames - 1));
    const PlayCtrlSimPortStats s = statsOf(port_);
    EXPECT_EQ(kFrames - 1, s.picturesDecoded);
    EXPECT_EQ(kFrames - 1, s.picturesShown);
    EXPECT_EQ(0, s.picturesDropped);
    EXPECT_LE(s.maxBufferedBytes, int64_t(kBuffer));
    EXPECT_GT(s.bytesRefused, 0);
    // 48 intervals of 40 ms from the first picture to the last one shown
    EXPECT_EQ(48u * 40u, PlayM4_GetPlayedTimeEx(port_));
}

TEST_F(PlayM4Test, ChunkThatIsNotAHeaderIsRefusedAndTheStreamGoesOnWithoutOne) {
    ASSERT_EQ(PLAYM4_TRUE, PlayM4_SetStreamOpenMode(port_, PLAYM4_STREAM_FILE));
    const std::vector<uint8_t>& s = smallStream();
    // 40 bytes from inside the stream, as a feeder that joined late offers them
    EXPECT_EQ(PLAYM4_FALSE, PlayM4_OpenStream(port_, s.data() + 400, PLAYM4_HEADER_SIZE, kBuffer));
    EXPECT_EQ(uint32_t(PLAYM4_HEADER_ERROR), PlayM4_GetLastError(port_));
    ASSERT_EQ(PLAYM4_TRUE, PlayM4_OpenStream(port_, nullptr, 0, kBuffer));
    ASSERT_EQ(PLAYM4_TRUE, PlayM4_Play(port_, 0));
    feedBody();
    EXPECT_TRUE(waitShown(port_, kFrames - 1));
}

// The codec comes from the stream's map: the same calls show H.265.
class PlayM4CodecTest : public PlayM4Test, public ::testing::WithParamInterface<const char*> {};

TEST_P(PlayM4CodecTest, JpegOfAPictureLargerThan1080pNeedsOnlyABufferOfItsSize) {
    const std::vector<uint8_t> big = recorderStream(2560, 1440, 3, GetParam());
    ASSERT_EQ(PLAYM4_TRUE, PlayM4_SetStreamOpenMode(port_, PLAYM4_STREAM_LIVE));
    ASSERT_EQ(PLAYM4_TRUE, PlayM4_OpenStream(port_, big.data(), PLAYM4_HEADER_SIZE, 8 << 20));
    ASSERT_EQ(PLAYM4_TRUE, PlayM4_Play(port_, 0));
    ASSERT_EQ(PLAYM4_TRUE, PlayM4_InputData(port_, big.data() + 40, uint32_t(big.size() - 40)));
    // the picture shown must stay between the two calls: wait for the last one
    ASSERT_TRUE(waitShown(port_, 1));
    for (int i = 0; i < 2000; ++i) {
        const PlayCtrlSimPortStats s = statsOf(port_);
        if (s.picturesDecoded == 3 && s.picturesShown + s.picturesDropped == 3) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(3, statsOf(port_).picturesShown + statsOf(port_).picturesDropped);

    uint32_t needed = 0;
    EXPECT_EQ(PLAYM4_FALSE, PlayM4_GetJPEG(port_, nullptr, 0, &needed));
    EXPECT_EQ(uint32_t(PLAYM4_BUF_TOO_SMALL), PlayM4_GetLastError(port_));
    ASSERT_GT(needed, 0u);
    std::vector<uint8_t> jpeg(needed);
    uint32_t size = 0;
    ASSERT_EQ(PLAYM4_TRUE, PlayM4_GetJPEG(port_, jpeg.data(), needed, &size));
    EXPECT_EQ(needed, size);

    tjhandle tj = tjInitDecompress();
    int width = 0, height = 0, sub = 0, space = 0;
    ASSERT_EQ(0, tjDecompressHeader3(tj, jpeg.data(), size, &width, &height, &sub, &space));
    tjDestroy(tj);
    EXPECT_EQ(2560, width);
    EXPECT_EQ(1440, height);
}

INSTANTIATE_TEST_SUITE_P(Encoders, PlayM4CodecTest, ::testing::Values("libx264", "libx265"));

TEST_F(PlayM4Test, RefusedCallsAndInjectedFailuresAreJournalled) {
    EXPECT_EQ(0, PlayCtrlSim_FailNext("PlayM4_OpenStream", 0));
    EXPECT_EQ(-1, PlayCtrlSim_FailNext("NET_DVR_Init", 0));
    ASSERT_EQ(PLAYM4_TRUE, PlayM4_SetStreamOpenMode(port_, PLAYM4_STREAM_LIVE));
    EXPECT_EQ(PLAYM4_FALSE, PlayM4_OpenStream(port_, smallStream().data(), PLAYM4_HEADER_SIZE, kBuffer));
    EXPECT_EQ(uint32_t(PLAYM4_INJECTED_FAULT), PlayM4_GetLastError(port_));
    EXPECT_EQ(PLAYM4_TRUE, PlayM4_OpenStream(port_, smallStream().data(), PLAYM4_HEADER_SIZE, kBuffer));
    // a live stream has no speed
    EXPECT_EQ(PLAYM4_FALSE, PlayM4_Fast(port_));
    EXPECT_EQ(uint32_t(PLAYM4_NOT_SUPPORT), PlayM4_GetLastError(port_));
    EXPECT_EQ(2, PlayCtrlSim_CountCalls("PlayM4_OpenStream"));
    char line[256];
    const int32_t last = PlayCtrlSim_JournalCount() - 1;
    ASSERT_GT(PlayCtrlSim_JournalEntry(last, line, sizeof line), 0);
    EXPECT_EQ(std::string("PlayM4_Fast(") + std::to_string(port_) + ") -> 0 (error 12)", line);
    ASSERT_GT(PlayCtrlSim_JournalEntry(last - 1, line, sizeof line), 0);
    EXPECT_EQ("PlayM4_OpenStream(" + std::to_string(port_) + ", header \"IMKH\", 40, 65536) -> 1", std::string(line));
}

TEST_F(PlayM4Test, SpeedStepsFromOneSixteenthToSixteenAndPlayReturnsToNormal) {
    openRecorded(kBuffer);
    ASSERT_EQ(PLAYM4_TRUE, PlayM4_Play(port_, 0));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(PLAYM4_TRUE, PlayM4_Fast(port_)) << i;
    }
    EXPECT_EQ(PLAYM4_FALSE, PlayM4_Fast(port_));
    ASSERT_EQ(PLAYM4_TRUE, PlayM4_Play(port_, 0));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(PLAYM4_TRUE, PlayM4_Slow(port_)) << i;
    }
    EXPECT_EQ(PLAYM4_FALSE, PlayM4_Slow(port_));
}

TEST_F(PlayM4Test, FileTimeAndPositionsFollowTheFileClock) {
    const std::vector<uint8_t>& s = smallStream();
    const std::string path = ::testing::TempDir() + "play_m4_test_" + std::to_string(port_) + ".mp4.ps";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::fwrite(s.data(), 1, s.size(), f);
    std::fclose(f);

    ASSERT_EQ(PLAYM4_TRUE, PlayM4_OpenFile(port_, path.c_str()));
    EXPECT_EQ(2u, PlayM4_GetFileTime(port_));  // 50 pictures at 25 a second
    EXPECT_FLOAT_EQ(0.0f, PlayM4_GetPlayPos(port_));
    ASSERT_EQ(PLAYM4_TRUE, PlayM4_Play(port_, 0));
    // 16 times as fast: the whole file in a moment, every picture shown
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(PLAYM4_TRUE, PlayM4_Fast(port_));
    }
    ASSERT_TRUE(waitShown(port_, kFrames));
    // the last picture sits a frame interval before the file's end; once it
    // has been shown and the file read to its end, the position is the whole
    // file: the player's way of saying that the file has ended
    const float last = PlayM4_GetPlayPos(port_);
    EXPECT_TRUE(std::fabs(last - 49.0f / 50.0f) < 1e-6f || last == 1.0f) << last;
    ASSERT_TRUE(waitEnded(port_));

    ASSERT_EQ(PLAYM4_TRUE, PlayM4_SetPlayPos(port_, 0.5f));
    const float at = PlayM4_GetPlayPos(port_);
    // entered at the key picture at or before the middle (one every 25)
    EXPECT_NEAR(0.5, at, 1e-6);
    EXPECT_EQ(PLAYM4_FALSE, PlayM4_SetPlayPos(port_, 1.5f));
    EXPECT_EQ(PLAYM4_TRUE, PlayM4_CloseFile(port_));
    EXPECT_EQ(uint32_t(0xFFFFFFFF), PlayM4_GetFileTime(port_));
    std::remove(path.c_str());
}

// What ffprobe (FFmpeg's own reading of the file) says the file lasts, in
// seconds; negative when it cannot tell.
double ffprobeSeconds(const std::string& path) {
    const std::string command =
        "ffprobe -v error -show_entries format=duration -of default=noprint_wrappers=1:nokey=1 '" + path + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    double seconds = -1;
    if (std::fscanf(pipe, "%lf", &seconds) != 1) {
        seconds = -1;
    }
    pclose(pipe);
    return seconds;
}

TEST_F(PlayM4Test, FileTimeIsWhatFfprobeReadsAndPositionsFollowThePlayedTime) {
    const std::vector<uint8_t> s = recorderStream(320, 240, 125);  // 5 s
    const std::string path = ::testing::TempDir() + "play_m4_test_ffprobe_" + std::to_string(port_) + ".ps";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::fwrite(s.data(), 1, s.size(), f);
    std::fclose(f);
    const double probed = ffprobeSeconds(path);
    ASSERT_GT(probed, 0.0);

    ASSERT_EQ(PLAYM4_TRUE, PlayM4_OpenFile(port_, path.c_str()));
    EXPECT_NEAR(probed, double(PlayM4_GetFileTime(port_)), 1.0);
    ASSERT_EQ(PLAYM4_TRUE, PlayM4_Play(port_, 0));
    ASSERT_EQ(PLAYM4_TRUE, PlayM4_Fast(port_));
    ASSERT_EQ(PLAYM4_TRUE, PlayM4_Fast(port_));
    float last = 0.0f;
    for (int64_t shown : {20, 60, 100}) {
        SCOPED_TRACE(shown);
        ASSERT_EQ(PLAYM4_TRUE, PlayM4_Pause(port_, 0));
        ASSERT_TRUE(waitShown(port_, shown));
        // paused, the picture shown stays while both are read
        ASSERT_EQ(PLAYM4_TRUE, PlayM4_Pause(port_, 1));
        const float at = PlayM4_GetPlayPos(port_);
        const double playedSeconds = PlayM4_GetPlayedTimeEx(port_) / 1000.0;
        EXPECT_GT(at, last);
        // the position is the played time's share of ffprobe's file time, to a picture
        EXPECT_NEAR(at * probed, playedSeconds, 0.04);
        last = at;
    }
    EXPECT_EQ(PLAYM4_TRUE, PlayM4_CloseFile(port_));
    std::remove(path.c_str());
}

}  // namespace
