// Record channels (slot 7): playback of a range to the host's callback, with
// the pause gate on the vendor's thread.
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ov/ovnexception.h>

#include "hik_rcd_chan.h"
#include "rcd_fixture.h"

using hiktest::Calls;
using testing::HasSubstr;

namespace {

class HikRcdChanTest : public hiktest::RcdTest {
protected:
    // Builds channel "3" options for the given range. MakeRcdChan already opens the vendor
    // playback, since the journal shows the open before any Start.
    boost::shared_ptr<OV::RcdChan> Open(OV::DevTime from, OV::DevTime to, const char* addr = "10.2.0.1:8002") {
        OV::RcdChanOpt opt;
        opt.type = "hik";
        opt.addr = addr;
        opt.user = "admin";
        opt.passw = "12345";
        opt.chan = "3";
        opt.start = from;
        opt.end = to;
        return hik::MakeRcdChan(&opt);
    }

    // Copies the frames logged so far and counts them, so two calls compare two snapshots in time.
    static std::size_t Count(hiktest::FrameLog& log) { return log.frames().size(); }
};

}  // namespace

// The channel is opened for 10:00:01 to 10:00:03. Start sends one vendor control "1" and four "5".
// The host then gets the header followed by two seconds of data: the clip's second second, then
// its first second again.
TEST_F(HikRcdChanTest, StartedChannelSendsHeaderThenTheRange) {
    auto chan = Open(At(10, 0, 1), At(10, 0, 3));
    ASSERT_TRUE(chan);
    const auto opened = Calls("NET_DVR_PlayBackByTime_V40");
    ASSERT_EQ(1u, opened.size());
    EXPECT_THAT(opened[0], HasSubstr("{channel 3, 2024-05-01 10:00:01 .. 2024-05-01 10:00:03, size 160, id size 72, "
                                     "window 0}"));
    hiktest::FrameLog log;
    ASSERT_EQ(0, chan->SetCallback(log.callback()));
    ASSERT_EQ(0, chan->Start());
    // exactly one start and four fast-forward steps
    std::vector<std::string> controls;
    for (const std::string& line : Calls("NET_DVR_PlayBackControl_V40")) {
        controls.push_back(line.substr(line.find(", ") + 2));
    }
    EXPECT_THAT(controls, testing::ElementsAre("1) -> 1", "5) -> 1", "5) -> 1", "5) -> 1", "5) -> 1"));

    std::vector<uint8_t> expected = header();
    const auto second = secondSecond();
    const auto first = firstSecond(2000);  // of the second pass through the file
    expected.insert(expected.end(), second.begin(), second.end());
    expected.insert(expected.end(), first.begin(), first.end());
    std::vector<uint8_t> got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls until enough bytes have arrived or 60 s pass, rebuilding got from a fresh snapshot
    // each round.
    while (got.size() < expected.size() && std::chrono::steady_clock::now() < deadline) {
        got.clear();
        for (const auto& f : log.frames()) {
            got.insert(got.end(), f.bytes.begin(), f.bytes.end());
        }
    }
    // Releasing the channel before inspecting the frames means no more can arrive while they are
    // checked; the release stops the playback once.
    chan.reset();
    const auto frames = log.frames();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(OV::FRAME_VENDOR_HEADER, frames[0].kind);
    for (std::size_t i = 1; i < frames.size(); ++i) {
        EXPECT_EQ(OV::FRAME_VENDOR_DATA, frames[i].kind);
    }
    for (const auto& f : frames) {
        EXPECT_EQ(1, f.key);
        EXPECT_EQ(OV::STREAM_HIK, f.streamType);
        EXPECT_EQ(0, f.reserved1 | f.reserved2);
        EXPECT_GE(f.time, 0);
        // 86400000 is the number of milliseconds in a day, 24 x 3600 x 1000.
        EXPECT_LT(f.time, 86400000) << "a time of day";
    }
    EXPECT_EQ(expected, got);
    EXPECT_EQ(1u, Calls("NET_DVR_StopPlayBack").size());
}

// Pause is allowed to let through the one block already past the gate. So the count is taken after
// 100 ms, and it must then hold for another 200 ms.
TEST_F(HikRcdChanTest, PauseHoldsTheVendorThreadUntilResumeOrRelease) {
    auto chan = Open(At(10, 0, 0), At(10, 10, 0));
    hiktest::FrameLog log;
    chan->SetCallback(log.callback());
    ASSERT_EQ(0, chan->Start());
    ASSERT_TRUE(log.waitFor(3));
    chan->Pause();
    // at most the block that passed the gate before the pause still arrives
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::size_t held = Count(log);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(held, Count(log));
    chan->Resume();
    // After Resume, at least five more frames must arrive.
    ASSERT_TRUE(log.waitFor(held + 5));
    chan->Pause();
    // releasing a paused channel lets the vendor thread go, then stops
    chan.reset();
    EXPECT_EQ(1u, Calls("NET_DVR_StopPlayBack").size());
}

// Pause, Resume and release work on a channel that never got a callback or a Start. A started
// channel with no callback drops the vendor's blocks, and no exception escapes into the simulator.
TEST_F(HikRcdChanTest, PauseResumeAndReleaseBeforeSetCallbackAreHarmless) {
    auto chan = Open(At(10, 0, 0), At(10, 0, 5));
    chan->Pause();
    chan->Resume();
    chan->Pause();
    chan.reset();
    // started without a callback: the vendor's blocks are dropped quietly
    chan = Open(At(10, 0, 0), At(10, 0, 5));
    ASSERT_EQ(0, chan->Start());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    chan.reset();
    EXPECT_EQ(0, HikSim_EscapedExceptions());
}

// The callback throws on every call, yet it is called again and again, so the throws are caught
// before they reach the vendor thread. The spin has no deadline; it ends once three calls are
// seen.
TEST_F(HikRcdChanTest, ACallbackThatThrowsDoesNotReachTheVendorThread) {
    auto chan = Open(At(10, 0, 0), At(10, 0, 5));
    std::atomic<int> calls{0};
    chan->SetCallback([&calls](OV::StreamFrame*) {
        ++calls;
        throw std::runtime_error("host failure");
    });
    ASSERT_EQ(0, chan->Start());
    while (calls < 3) {
        std::this_thread::yield();
    }
    chan.reset();
    EXPECT_EQ(0, HikSim_EscapedExceptions());
}

TEST_F(HikRcdChanTest, RefusedChannels) {
    // A refused open without an error code gives a null channel. The 10:20 to 10:30 range throws
    // instead, and a failed login again gives null.
    HikSim_FailNext("NET_DVR_PlayBackByTime_V40", 0);
    EXPECT_FALSE(Open(At(10, 0, 0), At(10, 0, 5)));
    EXPECT_THROW(Open(At(10, 20, 0), At(10, 30, 0)), OV::ovnexception) << "nothing recorded there";
    HikSim_FailNext("NET_DVR_Login_V30", 0);
    EXPECT_FALSE(Open(At(10, 0, 0), At(10, 0, 5)));

    auto chan = Open(At(10, 0, 0), At(10, 0, 5));
    // The same channel is started three times. A callback-registration failure without a code
    // gives -1, with code 17 it throws, and a failed start control without a code gives -1.
    HikSim_FailNext("NET_DVR_SetPlayDataCallBack_V40", 0);
    EXPECT_EQ(-1, chan->Start());
    HikSim_FailNext("NET_DVR_SetPlayDataCallBack_V40", 17);
    EXPECT_THROW(chan->Start(), OV::ovnexception);
    HikSim_FailNext("NET_DVR_PlayBackControl_V40", 0);
    EXPECT_EQ(-1, chan->Start());
}
