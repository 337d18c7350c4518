// The plug-in file as the core loads it from the plug-in folder.
#include <hcnetsdk/hcnet_sdk.h>
#include <hcnetsdk/hiksim_control.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <hiksimtest/journal.h>
#include <ov/devcore.h>
#include <pstest/ps_builder.h>
#include <pstest/stream_files.h>

using testing::Contains;
using testing::HasSubstr;

namespace {

// One simulated recorder serves the whole suite. It has two analog channels and two IP channels
// numbered from 33, each playing a small fake PS stream. The plug-ins are loaded by OV::Init.
class HcnetbridgePluginTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        OV::Init();
        // Under repeated runs the plug-in stays loaded, so later starts journal no vendor start.
        // Only the first run's journal is kept for LoadingStartsTheVendorLibraryOnce.
        if (startJournal_.empty()) {  // the first start of the process (tests may repeat)
            startJournal_ = hiksimtest::Journal();
        }
        // The start's journal is read before this reset. Afterwards the count of NET_DVR_Init
        // calls stays 0.
        HikSim_Reset();
        const std::string path = pstest::WriteFile("plugin.ps", pstest::MakeHikStream(pstest::FakeVideo(10, 0, 5)));
        const std::string device = R"({"host": "127.0.0.1", "users": {"admin": "12345"}, "analogChannels": 2,
            "ipChannels": 2, "firstDigitalChannel": 33, "pacing": "fast", "channels": {"*": {"main": ")" +
                                   path + R"("}}})";
        ASSERT_EQ(0, HikSim_AddDevice(device.c_str())) << HikSim_LastMessage();
    }
    static void TearDownTestSuite() {
        HikSim_Reset();
        OV::Fini();
    }
    static std::vector<std::string> startJournal_;
};

std::vector<std::string> HcnetbridgePluginTest::startJournal_;

}  // namespace

TEST_F(HcnetbridgePluginTest, LoadingStartsTheVendorLibraryOnce) {
    // Exactly one NET_DVR_Init and one NET_DVR_SetAudioMode(2) in the first start's journal.
    EXPECT_EQ(1, std::count(startJournal_.begin(), startJournal_.end(), "NET_DVR_Init() -> 1"));
    EXPECT_EQ(1, std::count(startJournal_.begin(), startJournal_.end(), "NET_DVR_SetAudioMode(2) -> 1"));
    OV::Fini();
    OV::Init();  // the plug-in stays loaded: no second start
    EXPECT_EQ(0, HikSim_CountCalls("NET_DVR_Init"));
}

TEST_F(HcnetbridgePluginTest, TheHikRecordHasItsSlots) {
    boost::shared_ptr<VideoDevSDK> sdk = GetVideoDevSDK("hik");
    ASSERT_TRUE(sdk);
    EXPECT_TRUE(sdk->GetLiveChan && sdk->GetLiveSubChan && sdk->GetLiveH264Chan && sdk->GetLiveH264SubChan);
    EXPECT_TRUE(sdk->EnumHostChan);
    EXPECT_TRUE(sdk->QueryRcd && sdk->GetRcdChan && sdk->FindFile && sdk->PlayBackByTime && sdk->DownloadByTime);
    // These slots are empty, so the core has no operation to call; FailuresReachTheHost sees
    // OVN_NO_OPERATION for the alarm channel.
    EXPECT_FALSE(sdk->GetAlarmChan);
    EXPECT_FALSE(sdk->RealStream);
    EXPECT_FALSE(sdk->GetDB);
}

TEST_F(HcnetbridgePluginTest, EnumerationAndH264ThroughTheFacade) {
    OV::HostOpt host = {"hik", "127.0.0.1", "admin", "12345"};
    std::vector<std::string> ids;
    EXPECT_EQ(0, OV::EnumHostChan(&host, [&](OV::NodeInfo* n) { ids.push_back(n->id); }));
    // The analog channels give 1 and 2, and the IP channels 33 and 34, from firstDigitalChannel.
    EXPECT_EQ((std::vector<std::string>{"1", "2", "33", "34"}), ids);

    // The port is written out here, while the device JSON names none.
    OV::ChanOpt opt = {"hik", "127.0.0.1:8000", "admin", "12345", "34"};
    boost::shared_ptr<OV::LiveChan> chan = OV::GetLiveH264Chan(&opt);
    ASSERT_TRUE(chan);
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int64_t> times;
    // Frames arrive on another thread, so times is guarded and the test waits up to 60 s for three
    // of them.
    chan->SetCallback(
        [&](OV::StreamFrame* f) {
            std::lock_guard<std::mutex> lock(mutex);
            times.push_back(f->time);
            changed.notify_all();
        },
        OV::FrameCallback());
    ASSERT_EQ(0, chan->Start());
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return times.size() >= 3; }));
    }
    // Dropping the channel ends its play and logout, so none of either is left.
    chan.reset();
    EXPECT_EQ(0, times[0]);
    // The second frame is stamped 40 ms after the first.
    EXPECT_EQ(40, times[1]);
    EXPECT_THAT(hiksimtest::Journal(), Contains(HasSubstr("NET_DVR_RealPlay_V40(")));
    EXPECT_EQ(0, HikSim_ActivePlays());
    EXPECT_EQ(0, HikSim_ActiveLogins());
}

TEST_F(HcnetbridgePluginTest, FailuresReachTheHost) {
    OV::ChanOpt opt = {"hik", "127.0.0.1", "admin", "wrong", "1"};
    try {
        OV::GetLiveChan(&opt);
        FAIL() << "no exception";
    } catch (const OV::ovnexception& e) {
        // A wrong password reaches the host as an exception with code -1 and a message starting
        // with a tab.
        EXPECT_EQ(-1, e.code());
        EXPECT_EQ('\t', e.message()[0]);
    }
    ASSERT_EQ(0, HikSim_FailNext("NET_DVR_Login_V30", 0));
    // A login refused with error 0 gives an empty channel instead of an exception.
    EXPECT_FALSE(OV::GetLiveSubChan(&opt));
    try {
        OV::GetAlarmChan(&opt);
        FAIL() << "no exception";
    } catch (const OV::ovnexception& e) {
        EXPECT_EQ(OV::OVN_NO_OPERATION, e.code());
    }
}
