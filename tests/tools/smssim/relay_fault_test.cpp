// The stream faults the server can be told to commit, and what each leaves
// behind on the server's side.

#include <chrono>
#include <string>
#include <vector>

#include "relay_fixture.h"

namespace smssimtest {
namespace {

using Clock = std::chrono::steady_clock;

// The scripted retcode replaces the answer to the live-by-device request. The client must get
// -2003 back and no media. The relay must close any channel it holds, and the refusal must be
// logged exactly once.
TEST_F(RelayTest, ARefusedStreamAnswersTheScriptedCodeAndSendsNothing) {
    addRecorder(20, 5, 1500);
    smssim::SimConfig config;
    config.answers[sms::FC_LIVE_BY_DEVICE].retcodeSet = true;
    config.answers[sms::FC_LIVE_BY_DEVICE].retcode = -2003;
    startServer(config);
    WireClient client(server_->port());
    ASSERT_EQ(0, client.login());
    EXPECT_EQ(-2003, client.exchange(liveRequest("1", 0)));
    EXPECT_FALSE(client.media(300));
    EXPECT_TRUE(server_->waitFor([&] { return server_->relayStats().openChannels == 0; }, 20000));
    EXPECT_EQ(1u, logged("refused with -2003").size());
}

// With dropAfterFrames at 7, units 0 to 6 must arrive in order, and then the connection must end.
// The recorder has 40 frames, so the end comes from the fault and not from running out of stream.
TEST_F(RelayTest, AStreamDroppedAfterItsFramesEndsAfterExactlyThose) {
    addRecorder(40, 10, 1500);
    smssim::SimConfig config;
    config.streamFaults.dropAfterFrames = 7;
    startServer(config);
    auto client = watcher(liveRequest("1", 0));
    for (int i = 0; i < 7; ++i) {
        auto frame = client->media();
        ASSERT_TRUE(frame) << "frame " << i;
        EXPECT_EQ(i, unitIndex(frame->d));
    }
    EXPECT_TRUE(client->endsWithin(20000));
    EXPECT_TRUE(server_->waitFor([&] { return server_->relayStats().openChannels == 0; }, 20000));
}

// Three frames pass, then the stream holds for stallMs. The 500 ms bound leaves 100 ms of slack
// below the 600 ms stall. The last five reads show the stream carries on after it.
TEST_F(RelayTest, AStalledStreamHoldsItsFramesForTheStallThenGoesOn) {
    addRecorder(60, 10, 1500);
    smssim::SimConfig config;
    config.streamFaults.stallAfterFrames = 3;
    config.streamFaults.stallMs = 600;
    startServer(config);
    auto client = watcher(liveRequest("1", 0));
    Clock::time_point third;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(client->media());
        // Each pass overwrites the time, so after the loop it holds the arrival of the third
        // frame.
        third = Clock::now();
    }
    // the frames after the third waited behind the stall (a lower bound:
    // a stall cannot end before its timer)
    ASSERT_TRUE(client->media());
    EXPECT_GE(Clock::now() - third, std::chrono::milliseconds(500));
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(client->media());
    }
}

// Only the watcher's stream connection may close. The idle logged-in client must stay as the one
// open connection and still get 0 for an ordinary request.
TEST_F(RelayTest, DroppingStreamsClosesOnlyStreamConnections) {
    addRecorder(40, 10, 1500);
    startServer();
    WireClient idle(server_->port());
    ASSERT_EQ(0, idle.login());
    auto client = watcher(liveRequest("1", 0));
    ASSERT_TRUE(client->media());
    server_->dropStreams();
    EXPECT_TRUE(client->endsWithin(20000));
    EXPECT_TRUE(server_->waitFor([&] { return server_->relayStats().openChannels == 0; }, 20000));
    EXPECT_TRUE(server_->waitFor([&] { return server_->openConnections() == 1; }, 20000));
    EXPECT_EQ(0, idle.exchange(sms::dbInfoDoc(3)));
}

// The restart must come back on the same port. It must end both streams and release both simulated
// plays. The later request opens a third device channel, so opens counts 3, and it starts on a key
// unit.
TEST_F(RelayTest, ARestartEndsEveryStreamAndItsDeviceChannelAndStreamsResumeAfterIt) {
    addRecorder(40, 10, 1500);
    startServer();
    auto first = watcher(liveRequest("1", 0));
    auto second = watcher(liveRequest("2", 2));
    ASSERT_TRUE(first->media());
    ASSERT_TRUE(second->media());
    EXPECT_EQ(2, HikSim_ActivePlays());

    const uint16_t port = server_->port();
    EXPECT_EQ(port, server_->restart(100));
    EXPECT_TRUE(first->endsWithin(20000));
    EXPECT_TRUE(second->endsWithin(20000));
    EXPECT_EQ(0u, server_->relayStats().openChannels);
    EXPECT_EQ(0, HikSim_ActivePlays());

    // what a client does on re-connection: log in, ask again with sn 2
    auto again = watcher(liveRequest("1", 0));
    auto frame = again->media();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(isKeyUnit(frame->d));
    EXPECT_EQ(3u, server_->relayStats().opens);
}

}  // namespace
}  // namespace smssimtest
