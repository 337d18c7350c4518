// Logins, channel enumeration and live channels of the plug-in against the
// simulated recorders, on streams made with the DHAV writer.
#include "dahua_live_chan.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dhav/dhav_frame.h>
#include <dhnetsdk/dhnet_sdk.h>
#include <dhnetsdk/dhsim_control.h>
#include <ov/ovnexception.h>
#include <ov/text/gbk.h>

#include "dahua_login.h"
#include "dahua_sim_fixture.h"
#include "dahua_video_dev_sdk.h"
#include "enum_host_chan.h"

namespace {

using dahuatest::calls;

// `seconds` seconds of `fps` video frames a second, a key frame at each
// second's start, payload byte 0 holding the frame's index.
std::vector<uint8_t> stream(int fps, int seconds) {
    std::vector<uint8_t> out;
    for (int i = 0; i < fps * seconds; ++i) {
        dhav::FrameHeader h;
        h.subType = i % fps == 0 ? dhav::kKeyFrame : dhav::kOtherFrame;
        // Times are spread evenly over each second: at 25 fps frame 1 is 40 ms after the second
        // starts, at 30 fps it is 1000 / 30 = 33 ms after.
        const int64_t ms = int64_t(1714557600) * 1000 + int64_t(i) * 1000 / fps;
        h.seconds = uint32_t(ms / 1000);
        h.millis = uint16_t(ms % 1000);
        h.sequence = uint32_t(i);
        // Payload length cycles from 10 to 16 bytes, and every byte is the index cut to 8 bits, so
        // a receiver can check frame order from byte 0.
        const std::vector<uint8_t> payload(10 + std::size_t(i % 7), uint8_t(i));
        dhav::AppendFrame(out, h, payload.data(), payload.size());
        if (i % 10 == 5) {  // an audio frame now and then, which the H.264 channel leaves out
            // The audio frame reuses the video frame's header, times and sequence included, with
            // only the type changed and a 4-byte payload.
            h.type = dhav::kAudioFrame;
            dhav::AppendFrame(out, h, payload.data(), 4);
        }
    }
    return out;
}

// The simulated devices are told this path in SetUp and stream from it.
std::string writeStream(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = testing::TempDir() + "dahua_live_chan_test_" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

struct Frame {
    int32_t kind;
    int64_t time;
    int32_t key;
    int32_t streamType;
    std::vector<uint8_t> bytes;
};

class FrameLog {
public:
    // The callback captures this, so the log must outlive any channel that may still call it; each
    // frame is copied under the lock and waiters are woken.
    OV::FrameCallback callback() {
        return [this](OV::StreamFrame* f) {
            std::lock_guard<std::mutex> lock(mutex_);
            frames_.push_back(
                Frame{f->kind, f->time, f->key, f->streamType, std::vector<uint8_t>(f->data, f->data + f->size)});
            // Every frame handed to a caller must leave both reserved fields at zero.
            EXPECT_EQ(0, f->reserved1);
            EXPECT_EQ(0, f->reserved2);
            changed_.notify_all();
        };
    }
    bool waitFor(std::size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        // The wait is bounded at 60 seconds and returns false on timeout, so a stalled channel
        // fails the ASSERT instead of hanging the test.
        return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return frames_.size() >= count; });
    }
    std::vector<Frame> frames() {
        std::lock_guard<std::mutex> lock(mutex_);
        return frames_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Frame> frames_;
};

class DahuaLiveChanTest : public testing::Test {
protected:
    static void SetUpTestSuite() { CLIENT_Init(nullptr, nullptr); }
    void SetUp() override {
        DhSim_Reset();
        // Two recorders on one host differ only in port; each has four channels whose main and sub
        // streams come from the files written below, and a refused description fails with the
        // simulator's message.
        for (int port : {37777, 8000}) {
            const std::string json = "{\"host\": \"10.4.0.1\", \"port\": " + std::to_string(port) +
                                     ", \"users\": {\"admin\": \"pw\"}, \"channels\": 4, \"pacing\": \"fast\", "
                                     "\"streams\": {\"*\": {\"main\": \"" +
                                     main_ + "\", \"sub\": \"" + sub_ + "\"}}}";
            ASSERT_EQ(0, DhSim_AddDevice(json.c_str())) << DhSim_LastMessage();
        }
    }
    void TearDown() override {
        EXPECT_EQ(0, DhSim_EscapedExceptions());
        DhSim_Reset();
    }

    // Builds a fresh VideoDevSDK on each call and picks its entry by slot: 0 live, 1 live sub, 2
    // H.264, any other value H.264 sub.
    boost::shared_ptr<OV::LiveChan> open(int slot, const char* chan = "1", const char* addr = "10.4.0.1") {
        OV::ChanOpt opt = {"dahua", addr, "admin", "pw", chan};
        VideoDevSDK sdk;
        dahua::FillDahuaVideoDevSDK(&sdk);
        switch (slot) {
            case 0:
                return sdk.GetLiveChan(&opt);
            case 1:
                return sdk.GetLiveSubChan(&opt);
            case 2:
                return sdk.GetLiveH264Chan(&opt);
            default:
                return sdk.GetLiveH264SubChan(&opt);
        }
    }

    // Default member initialisers run when the fixture is constructed, before SetUp, so both files
    // exist when SetUp names them in the device description.
    std::string main_ = writeStream("main25.dhav", stream(25, 3));
    std::string sub_ = writeStream("sub30.dhav", stream(30, 3));
};

TEST_F(DahuaLiveChanTest, AddressesPortsAndSharedLogins) {
    // An address without a port logs in on 37777, as the recorded call shows, so a and c share one
    // session while b has its own.
    boost::shared_ptr<dahua::LoginHD> a = dahua::DahuaLogin("10.4.0.1", "admin", "pw");
    boost::shared_ptr<dahua::LoginHD> b = dahua::DahuaLogin("10.4.0.1:8000", "admin", "pw");
    boost::shared_ptr<dahua::LoginHD> c = dahua::DahuaLogin("10.4.0.1:37777", "admin", "pw");
    ASSERT_TRUE(a && b && c);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, c);  // the same key: the same session
    const std::vector<std::string> logins = calls("CLIENT_Login");
    ASSERT_EQ(2u, logins.size());
    EXPECT_NE(std::string::npos, logins[0].find("\"10.4.0.1\", 37777,"));
    EXPECT_NE(std::string::npos, logins[1].find("\"10.4.0.1\", 8000,"));
    EXPECT_EQ(2, DhSim_ActiveLogins());
    // the last holder's release logs out; a later login is a new session
    a.reset();
    c.reset();
    EXPECT_EQ(1, DhSim_ActiveLogins());
    EXPECT_TRUE(dahua::DahuaLogin("10.4.0.1", "admin", "pw"));
    EXPECT_EQ(3u, calls("CLIENT_Login").size());
}

TEST_F(DahuaLiveChanTest, LoginRefusalsEmptyOrThrow) {
    // A login failing with no error code gives an empty pointer; a refused password carries a code
    // and throws -1 with the device's text.
    DhSim_FailNext("CLIENT_Login", 0);
    EXPECT_FALSE(dahua::DahuaLogin("10.4.0.1", "admin", "pw"));
    try {
        dahua::DahuaLogin("10.4.0.1", "admin", "wrong");
        ADD_FAILURE() << "nothing thrown";
    } catch (const OV::ovnexception& e) {
        EXPECT_EQ(-1, e.code());
        EXPECT_EQ("密码不正确", ovtext::gbkToUtf8(e.message()));
    }
}

TEST_F(DahuaLiveChanTest, EnumeratesNamesFromZeroAndIdsFromOne) {
    OV::HostOpt host = {"dahua", "10.4.0.1", "admin", "pw"};
    std::vector<std::string> seen;
    // Names count channels from 0 and ids from 1, so the four channels come out as 0/1 through
    // 3/4.
    ASSERT_EQ(0, dahua::EnumHostChan(&host, [&seen](OV::NodeInfo* n) {
                  EXPECT_STREQ("dahua", n->type);
                  EXPECT_STREQ("10.4.0.1", n->addr);
                  seen.push_back(std::string(n->name) + "/" + n->id);
              }));
    EXPECT_EQ((std::vector<std::string>{"0/1", "1/2", "2/3", "3/4"}), seen);
    DhSim_FailNext("CLIENT_Login", 0);
    OV::HostOpt other = {"dahua", "10.4.0.1:8000", "admin", "pw"};
    EXPECT_EQ(-1, dahua::EnumHostChan(&other, [](OV::NodeInfo*) {}));
    // an empty callback is the caller's fault, as the function library says
    EXPECT_THROW(dahua::EnumHostChan(&host, NodeCallback()), boost::bad_function_call);
}

TEST_F(DahuaLiveChanTest, PassThroughSlotsDeliverTheDeviceBlocks) {
    for (int slot : {0, 1}) {
        // The log is declared before the channel and the channel is reset before reading, so the
        // channel is released while the log still exists.
        FrameLog log;
        boost::shared_ptr<OV::LiveChan> chan = open(slot, "3");
        ASSERT_TRUE(chan);
        chan->SetCallback(log.callback(), OV::FrameCallback());
        ASSERT_EQ(0, chan->Start());
        ASSERT_TRUE(log.waitFor(5));
        chan.reset();
        for (const Frame& f : log.frames()) {
            EXPECT_EQ(OV::FRAME_VENDOR_DATA, f.kind);
            // Pass-through blocks are each marked key and carry a time inside one day of
            // milliseconds.
            EXPECT_EQ(1, f.key);
            EXPECT_EQ(OV::STREAM_DAHUA, f.streamType);
            EXPECT_GE(f.time, 0);
            EXPECT_LT(f.time, 86400000);
        }
        EXPECT_EQ('D', log.frames()[0].bytes[0]);
    }
    const std::vector<std::string> starts = calls("CLIENT_StartRealPlay");
    ASSERT_EQ(2u, starts.size());
    // The two starts differ only in one logged value, 0 for the main slot and 3 for the sub slot;
    // each start is matched by a stop, and no play stays open.
    EXPECT_NE(std::string::npos, starts[0].find(", 3, 0, 0, callback, 0, 10000)"));
    EXPECT_NE(std::string::npos, starts[1].find(", 3, 0, 3, callback, 0, 10000)"));
    EXPECT_EQ(2u, calls("CLIENT_StopRealPlay").size());
    EXPECT_EQ(0, DhSim_ActivePlays());
}

TEST_F(DahuaLiveChanTest, H264SlotsGiveVideoFramesWithTheirTimes) {
    // the main stream has 25 frames a second, the sub stream 30
    for (int slot : {2, 3}) {
        // Slot 2 reads the 25 fps main file, slot 3 the 30 fps sub file; fps * 3 frames are all
        // the video frames of three seconds.
        const int fps = slot == 2 ? 25 : 30;
        FrameLog log;
        boost::shared_ptr<OV::LiveChan> chan = open(slot);
        chan->SetCallback(log.callback(), OV::FrameCallback());
        ASSERT_EQ(0, chan->Start());
        ASSERT_TRUE(log.waitFor(std::size_t(fps) * 3));
        EXPECT_EQ(0, chan->MakeKeyFrame());
        chan.reset();
        const std::vector<Frame> frames = log.frames();
        for (std::size_t i = 0; i < std::size_t(fps) * 3; ++i) {
            const Frame& f = frames[i];
            EXPECT_EQ(OV::FRAME_H264, f.kind);
            EXPECT_EQ(OV::STREAM_H264, f.streamType);
            EXPECT_EQ(i % std::size_t(fps) == 0 ? 1 : 0, f.key) << i;
            // A match at every position shows that frames arrive in order and that the audio
            // frames written at i % 10 == 5 are left out.
            EXPECT_EQ(uint8_t(i), f.bytes[0]) << "frames in order, audio left out";
            if (fps == 25) {
                // At 25 fps times count from 0 in 40 ms steps, so frame 26 is at 1040; at 30 fps
                // only that times never go back is checked.
                EXPECT_EQ(int64_t(i) * 40, f.time) << i;
            } else if (i > 0) {
                EXPECT_GE(f.time, frames[i - 1].time) << i;
            }
        }
    }
    const std::vector<std::string> keys = calls("CLIENT_MakeKeyFrame");
    ASSERT_EQ(2u, keys.size());
    // The two requests differ only in their last logged argument, 0 for slot 2 and 1 for slot 3,
    // and both return 1.
    EXPECT_NE(std::string::npos, keys[0].find(", 1, 0) -> 1"));
    EXPECT_NE(std::string::npos, keys[1].find(", 1, 1) -> 1"));
}

TEST_F(DahuaLiveChanTest, StartFailures) {
    // a login refused without a code: the channel exists, its start fails
    // without touching the vendor's real play
    DhSim_FailNext("CLIENT_Login", 0);
    boost::shared_ptr<OV::LiveChan> orphan = open(0);
    ASSERT_TRUE(orphan);
    EXPECT_EQ(-1, orphan->Start());
    EXPECT_EQ(-1, orphan->MakeKeyFrame());
    EXPECT_TRUE(calls("CLIENT_StartRealPlay").empty());
    orphan.reset();

    boost::shared_ptr<OV::LiveChan> chan = open(2);
    DhSim_FailNext("CLIENT_StartRealPlay", 0);
    // A refused real play prints exactly this line to stdout and makes Start return -1.
    testing::internal::CaptureStdout();
    EXPECT_EQ(-1, chan->Start());
    EXPECT_EQ("CLIENT_StartRealPlay failed\n", testing::internal::GetCapturedStdout());

    // Channel 9 lies past the four channels, so the start throws -1 with the text for a channel
    // that failed to open.
    boost::shared_ptr<OV::LiveChan> missing = open(2, "9");
    try {
        missing->Start();
        ADD_FAILURE() << "nothing thrown";
    } catch (const OV::ovnexception& e) {
        EXPECT_EQ(-1, e.code());
        EXPECT_EQ("打开通道失败", ovtext::gbkToUtf8(e.message()));
    }
    // channel texts that are not a decimal number open nothing
    for (const char* text : {"", "1x", "-1", "4294967297"}) {
        // 4294967297 is 2^32 + 1, past any 32-bit value, so it is refused like the empty,
        // trailing-letter and negative texts.
        EXPECT_FALSE(open(0, text)) << text;
    }
}

TEST_F(DahuaLiveChanTest, RecordOfDahua) {
    VideoDevSDK sdk;
    dahua::FillDahuaVideoDevSDK(&sdk);
    OV::ChanOpt opt = {"dahua", "10.4.0.1", "admin", "pw", "1"};
    ASSERT_FALSE(sdk.GetPtzChan.empty());
    EXPECT_FALSE(sdk.GetPtzChan(&opt));
    EXPECT_FALSE(sdk.GetLiveChan.empty() || sdk.GetLiveSubChan.empty() || sdk.GetLiveH264Chan.empty() ||
                 sdk.GetLiveH264SubChan.empty() || sdk.EnumHostChan.empty());
    EXPECT_FALSE(sdk.QueryRcd.empty() || sdk.GetRcdChan.empty() || sdk.FindFile.empty() || sdk.PlayBackByTime.empty() ||
                 sdk.DownloadByTime.empty());
    EXPECT_FALSE(sdk.PlayFile.empty() || sdk.GetRcdPlayDec.empty() || sdk.GetLivePlayDec.empty());
    EXPECT_STREQ("dahua", dahua::DahuaVideoDevSDK().name);
}

}  // namespace
