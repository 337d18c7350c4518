// Live plays of a live-rendered channel: the recorder's stream made on the
// fly, decodable, carrying the recorder's clock, and made only while played.
#include <hcnetsdk/hcnet_sdk.h>
#include <hcnetsdk/hcnet_sdk_ops.h>
#include <hcnetsdk/hiksim_control.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <ov/avc/file_dec.h>
#include <pstest/stream_files.h>

namespace {

// The blocks of a play, kept whole.
struct Blocks {
    // Tests live play of channels whose stream the simulator renders: channel 1 with default
    // settings, and channel 2 asking for 161×120 at 50 pictures a second. Blocks keeps each
    // callback's type and bytes under its mutex, and play() opens a blocked live play, waits for a
    // number of blocks and stops it. The collected blocks are written to a file and decoded with
    // AVC::FileDec to check picture size and timing. firstMapTime reads the recorder's date from
    // the first stream map, and the last test uses simulator counters to check that unplayed
    // streams are not encoded.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> blocks;
    std::atomic<bool> stopOnFirstStream{false};
    std::atomic<int32_t> handle{-1};
    std::atomic<int32_t> stopResult{-2};

    // exchange(false) makes only the first stream block stop the play. stopResult stays -2 until
    // then, which is the value the last test polls for. The block during which the stop happens is
    // still stored.
    static void callback(int32_t handle, uint32_t type, uint8_t* data, uint32_t size, void* user) {
        Blocks* self = static_cast<Blocks*>(user);
        if (type == HC_DATA_STREAM && self->stopOnFirstStream.exchange(false)) {
            self->stopResult = NET_DVR_StopRealPlay(handle);  // as a viewer closing from the vendor's thread
        }
        std::lock_guard<std::mutex> lock(self->mutex);
        self->blocks.emplace_back(type, std::vector<uint8_t>(data, data + size));
        self->changed.notify_all();
    }
    // Returns false if fewer than `count` blocks came within 30 s.
    bool waitFor(std::size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return blocks.size() >= count; });
    }
    std::size_t size() {
        std::lock_guard<std::mutex> lock(mutex);
        return blocks.size();
    }
};

class HcNetSdkRenderedTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(1, NET_DVR_Init());
        ASSERT_EQ(0, HikSim_Reset());
        const char* recorder = R"({"host": "10.1.1.3", "port": 8000, "users": {"admin": "12345"},
            "analogChannels": 2, "channels": {"1": {"rendered": {}},
                                              "2": {"rendered": {"width": 161, "height": 120, "fps": 50}}}})";
        ASSERT_EQ(0, HikSim_AddDevice(recorder)) << HikSim_LastMessage();
        HcDeviceInfo info;
        user_ = NET_DVR_Login_V30("10.1.1.3", 8000, "admin", "12345", &info);
        ASSERT_GE(user_, 0);
    }
    void TearDown() override { HikSim_Reset(); }

    // Zeroed apart from the channel and the blocked flag.
    static HcPreviewInfo preview(int32_t channel) {
        HcPreviewInfo p;
        std::memset(&p, 0, sizeof p);
        p.channel = channel;
        p.blocked = 1;
        return p;
    }

    // Plays a channel until `count` blocks came; the blocks.
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> play(int32_t channel, std::size_t count) {
        Blocks got;
        const HcPreviewInfo p = preview(channel);
        const int32_t handle = NET_DVR_RealPlay_V40(user_, &p, &Blocks::callback, &got);
        EXPECT_GE(handle, 0);
        EXPECT_TRUE(got.waitFor(count));
        EXPECT_EQ(1, NET_DVR_StopRealPlay(handle));
        std::lock_guard<std::mutex> lock(got.mutex);
        return got.blocks;
    }

    int32_t user_ = -1;
};

// Date and time in the first stream map of a play's blocks: year + 48 in a
// byte at 16, then month, day, hour, minute and second packed into 17..20.
struct MapTime {
    int year, month, day, hour, minute, second;
};

// Scans stream blocks for the start code 00 00 01 BC and needs 21 bytes from it. For example, set
// to 2031, the byte holds 2079 mod 256 = 31, and 31 - 48 = -17. Adding 256 until the year reaches
// 1970 gives -17 + 8 × 256 = 2031. Month is the top 4 bits of `when`, then day and hour have 5
// bits each, and minute and second 6 bits each.
bool firstMapTime(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& blocks, MapTime& t) {
    for (const auto& b : blocks) {
        const std::vector<uint8_t>& d = b.second;
        for (std::size_t i = 0; b.first == HC_DATA_STREAM && i + 21 <= d.size(); ++i) {
            if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1 && d[i + 3] == 0xBC) {
                const uint32_t when =
                    uint32_t(d[i + 17]) << 24 | uint32_t(d[i + 18]) << 16 | uint32_t(d[i + 19]) << 8 | d[i + 20];
                int year = int(d[i + 16]) - 48;  // the byte keeps the low 8 bits of year + 48
                while (year < 1970) {
                    year += 256;
                }
                t = MapTime{year,
                            int(when >> 28),
                            int((when >> 23) & 0x1F),
                            int((when >> 18) & 0x1F),
                            int((when >> 12) & 0x3F),
                            int((when >> 6) & 0x3F)};
                return true;
            }
        }
    }
    return false;
}

}  // namespace

// The first block must be the 40-byte header starting "IMKH". Every later block must be a stream
// block that starts with a pack header (0xBA as its fourth byte). The default rendered channel is
// expected to decode at 320×240, with at least one picture per block, allowing two short.
TEST_F(HcNetSdkRenderedTest, TheHeaderThenPacksThatFfmpegDecodesAtTheChannelsSize) {
    const auto blocks = play(1, 12);
    ASSERT_GE(blocks.size(), 12u);
    ASSERT_EQ(uint32_t(HC_DATA_STREAM_HEADER), blocks[0].first);
    ASSERT_EQ(40u, blocks[0].second.size());
    EXPECT_EQ(0, std::memcmp(blocks[0].second.data(), "IMKH", 4));
    std::vector<uint8_t> file = blocks[0].second;
    for (std::size_t i = 1; i < blocks.size(); ++i) {
        ASSERT_EQ(uint32_t(HC_DATA_STREAM), blocks[i].first) << "block " << i;
        const std::vector<uint8_t>& d = blocks[i].second;
        ASSERT_GE(d.size(), 4u);
        EXPECT_EQ(0xBA, d[3]) << "each block is whole packs, block " << i;
        file.insert(file.end(), d.begin(), d.end());
    }
    const std::string path = pstest::WriteFile("rendered_live.ps", file);
    boost::shared_ptr<AVC::FileDec> decoder = AVC::CreateFileDec(path.c_str());
    ASSERT_TRUE(decoder);
    int pictures = 0;
    decoder->Start([&pictures](AVC::DecFrame* frame) {
        EXPECT_EQ(320, frame->width);
        EXPECT_EQ(240, frame->height);
        ++pictures;
    });
    while (decoder->Step() >= 0) {
    }
    EXPECT_GE(pictures, int(blocks.size()) - 2) << "one picture a block";
}

// A requested width of 161 is expected to decode as 160. At 50 pictures a second, consecutive pts
// are expected 20 apart, which is 1000 / 50.
TEST_F(HcNetSdkRenderedTest, AnOddSizeIsMadeEvenAndTheRateIsTheChannels) {
    const auto blocks = play(2, 6);
    std::vector<uint8_t> file;
    for (const auto& b : blocks) {
        file.insert(file.end(), b.second.begin(), b.second.end());
    }
    const std::string path = pstest::WriteFile("rendered_small.ps", file);
    boost::shared_ptr<AVC::FileDec> decoder = AVC::CreateFileDec(path.c_str());
    ASSERT_TRUE(decoder);
    int width = 0, height = 0;
    std::vector<int64_t> times;
    decoder->Start([&](AVC::DecFrame* frame) {
        width = frame->width;
        height = frame->height;
        times.push_back(frame->pts);
    });
    while (decoder->Step() >= 0) {
    }
    EXPECT_EQ(160, width);
    EXPECT_EQ(120, height);
    ASSERT_GE(times.size(), 3u);
    EXPECT_EQ(20, times[2] - times[1]) << "50 pictures a second of stream time";
}

TEST_F(HcNetSdkRenderedTest, TheStreamCarriesTheClockTheRecorderWasSetTo) {
    // The settings include a leap day and a year before 2020. Date fields must match exactly, and
    // seconds may run up to 10 ahead.
    const MapTime settings[] = {{2031, 3, 4, 5, 6, 7}, {2019, 12, 31, 23, 7, 30}, {2024, 2, 29, 12, 0, 0}};
    for (const MapTime& set : settings) {
        HcTime t{uint32_t(set.year), uint32_t(set.month),  uint32_t(set.day),
                 uint32_t(set.hour), uint32_t(set.minute), uint32_t(set.second)};
        ASSERT_EQ(1, NET_DVR_SetDVRConfig(user_, HC_SET_TIME_CONFIG, 0, &t, sizeof t));
        MapTime got{};
        ASSERT_TRUE(firstMapTime(play(1, 3), got));
        EXPECT_EQ(set.year, got.year);
        EXPECT_EQ(set.month, got.month);
        EXPECT_EQ(set.day, got.day);
        EXPECT_EQ(set.hour, got.hour);
        EXPECT_EQ(set.minute, got.minute);
        // the seconds the play took to start have passed on the recorder's clock too
        EXPECT_GE(got.second, set.second);
        EXPECT_LE(got.second, set.second + 10);
    }
}

// A play with no callback must deliver no blocks in 200 ms. The second play stops itself from its
// callback; the loop polls up to 3 s for that stop's result. Afterwards no play may stay active,
// exactly the header and the stopping block must have arrived, and no exception may escape.
TEST_F(HcNetSdkRenderedTest, APlaySendingNowhereEncodesNothingAndAStopFromItsOwnCallbackEndsIt) {
    const HcPreviewInfo p = preview(1);
    const int32_t silent = NET_DVR_RealPlay_V40(user_, &p, nullptr, nullptr);
    ASSERT_GE(silent, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(0, HikSim_DeliveredBlocks(silent));
    EXPECT_EQ(1, NET_DVR_StopRealPlay(silent));

    Blocks got;
    got.stopOnFirstStream = true;
    const int32_t handle = NET_DVR_RealPlay_V40(user_, &p, &Blocks::callback, &got);
    ASSERT_GE(handle, 0);
    for (int i = 0; i < 300 && got.stopResult == -2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(1, got.stopResult.load());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(0, HikSim_ActivePlays());
    EXPECT_EQ(2u, got.size()) << "the header and the block during which it stopped";
    EXPECT_EQ(0, HikSim_EscapedExceptions());
}
