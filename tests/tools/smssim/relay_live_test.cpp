// Live streams relayed from devices of this process, watched by clients that
// read the wire themselves.

#include <cstdlib>
#include <string>
#include <vector>

#include <pstest/ps_builder.h>

#include "relay_fixture.h"

namespace smssimtest {
namespace {

// Mode 2 relays the recorder's stream unchanged. First comes a kind-5 header holding the file's
// first 40 bytes, then kind-4 blocks, all with stream type 1.
TEST_F(RelayTest, ARecordersOwnStreamArrivesByteForByteAsStreamType1) {
    addRecorder(50, 25, 1500);
    startServer();
    auto client = watcher(liveRequest("1", 2));

    auto header = client->media();
    ASSERT_TRUE(header);
    EXPECT_EQ(5, header->t);  // the vendor stream's header block, first
    EXPECT_EQ(1, header->st);
    EXPECT_EQ(std::vector<uint8_t>(stream_.begin(), stream_.begin() + 40), header->d);

    // the blocks join up to the stream file after its header, cut where the
    // recorder cut them
    std::vector<uint8_t> joined;
    int64_t lastPts = 0;
    // Reading stops after half the file, so the test need not wait for the whole real-time stream;
    // the comparison covers only the bytes joined so far.
    while (joined.size() < stream_.size() / 2) {
        auto block = client->media();
        ASSERT_TRUE(block);
        EXPECT_EQ(4, block->t);
        EXPECT_EQ(1, block->st);
        EXPECT_GE(block->pts, lastPts);  // time of day at arrival
        lastPts = block->pts;
        joined.insert(joined.end(), block->d.begin(), block->d.end());
    }
    EXPECT_TRUE(std::equal(joined.begin(), joined.end(), stream_.begin() + 40));
}

// Ten frames per group make units 0, 10 and 20 key units. At 25 frames a second, each pts is 40
// later than the one before: unit 3 has first + 120.
TEST_F(RelayTest, H264FramesOfARecorderAreItsAccessUnitsInOrder) {
    addRecorder(40, 10, 3000);
    startServer();
    auto client = watcher(liveRequest("2", 0));  // mode 0: H.264 frames
    int64_t firstPts = -1;
    for (int i = 0; i < 30; ++i) {
        auto frame = client->media();
        ASSERT_TRUE(frame);
        EXPECT_EQ(1, frame->t);
        EXPECT_EQ(0, frame->st);
        ASSERT_EQ(i, unitIndex(frame->d));
        EXPECT_EQ(pstest::FakeAccessUnit(i % 10 == 0, i, 3000), frame->d);
        if (firstPts < 0) {
            firstPts = frame->pts;
        }
        EXPECT_EQ(firstPts + 40 * i, frame->pts);
    }
}

TEST_F(RelayTest, AFileChannelRelaysItsH264FramesAsStreamType0) {
    // The clip comes from the OV_TEST_CLIP environment variable; without it the test fails instead
    // of running.
    const char* clip = std::getenv("OV_TEST_CLIP");
    ASSERT_NE(nullptr, clip);
    smssim::SimConfig config;
    smssim::SimChannel file;
    file.devtype = "file";
    file.chan = clip;
    config.channels["cam-file"] = file;
    startServer(config);
    auto client = watcher(sms::liveByIdDoc(2, "cam-file", 0));
    int64_t lastPts = -1;
    for (int i = 0; i < 10; ++i) {
        auto frame = client->media();
        ASSERT_TRUE(frame);
        EXPECT_EQ(1, frame->t);
        EXPECT_EQ(0, frame->st);
        ASSERT_GE(frame->d.size(), 5u);
        // Each frame must begin with the four-byte start code, and pts must rise strictly from
        // frame to frame.
        EXPECT_EQ(std::vector<uint8_t>({0, 0, 0, 1}), std::vector<uint8_t>(frame->d.begin(), frame->d.begin() + 4));
        EXPECT_GT(frame->pts, lastPts);
        lastPts = frame->pts;
    }
    EXPECT_EQ(1u, logged("live file").size());
}

// Three mode-0 clients of channel 3 must share one device play. Each joins at a key unit, and each
// then sees consecutive indices, wrapping from 59 to 0. The log must show one device channel open
// at every join.
TEST_F(RelayTest, ManyClientsShareOneDeviceChannel) {
    addRecorder(60, 10, 1500);
    startServer();
    std::vector<std::unique_ptr<WireClient>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(watcher(liveRequest("3", 0)));
        auto first = clients.back()->media();
        ASSERT_TRUE(first);
        EXPECT_TRUE(isKeyUnit(first->d)) << "a late client starts with a whole picture";
    }
    for (auto& client : clients) {
        int last = -1;
        for (int i = 0; i < 15; ++i) {
            auto frame = client->media();
            ASSERT_TRUE(frame);
            const int index = unitIndex(frame->d);
            EXPECT_TRUE(last < 0 || index == (last + 1) % 60) << last << " then " << index;
            last = index;
        }
    }
    EXPECT_EQ(1, HikSim_CountCalls("NET_DVR_RealPlay_V40"));
    EXPECT_EQ(1u, server_->relayStats().opens);
    EXPECT_EQ(1u, server_->relayStats().openChannels);
    EXPECT_EQ(3u, logged("(device channels open 1,").size());

    // a late client of a vendor stream gets the header block before the rest
    auto own = watcher(liveRequest("3", 2));
    auto ownFirst = own->media();
    ASSERT_TRUE(ownFirst);
    auto late = watcher(liveRequest("3", 2));
    auto lateFirst = late->media();
    ASSERT_TRUE(lateFirst);
    EXPECT_EQ(5, lateFirst->t);
    EXPECT_EQ(std::vector<uint8_t>(stream_.begin(), stream_.begin() + 40), lateFirst->d);
    EXPECT_EQ(2u, server_->relayStats().openChannels);

    // Dropping every client must close both device channels and stop every simulated play.
    clients.clear();
    own.reset();
    late.reset();
    EXPECT_TRUE(server_->waitFor([&] { return server_->relayStats().openChannels == 0; }, 20000));
    EXPECT_TRUE(server_->waitFor([] { return HikSim_ActivePlays() == 0; }, 20000));
}

TEST_F(RelayTest, ASlowClientLosesFramesUpToAKeyFrameWhileAFastOneGetsThemAll) {
    // large pictures in real time: the slow client's socket fills within a
    // second, its queue of four frames right after
    addRecorder(100, 10, 200 * 1024);
    smssim::SimConfig config;
    config.relay.queueFrames = 4;
    startServer(config);
    auto slow = watcher(liveRequest("4", 0), 4096);
    auto fast = watcher(liveRequest("4", 0));

    int last = -1;
    int received = 0;
    bool dropped = false;
    // The fast client is read until some stream reports a drop and it has at least 30 frames,
    // which must stay consecutive throughout. The 2000 cap stops the loop if no drop ever happens.
    while (!dropped || received < 30) {
        auto frame = fast->media();
        ASSERT_TRUE(frame);
        const int index = unitIndex(frame->d);
        ASSERT_TRUE(last < 0 || index == (last + 1) % 100) << last << " then " << index;
        last = index;
        ++received;
        for (const smssim::SimStreamStats& s : server_->streamStats()) {
            dropped = dropped || s.dropped != 0;
        }
        ASSERT_LT(received, 2000) << "the slow client never lost a frame";
    }

    // the slow client's frames resume at key frames only
    last = -1;
    int gaps = 0;
    for (int i = 0; i < 40; ++i) {
        auto frame = slow->media();
        ASSERT_TRUE(frame);
        const int index = unitIndex(frame->d);
        // Any jump in the slow client's indices must land on a key unit, and at least one jump
        // must occur within 40 frames.
        if (last >= 0 && index != (last + 1) % 100) {
            ++gaps;
            EXPECT_TRUE(isKeyUnit(frame->d)) << "after " << last << " came " << index;
        }
        last = index;
    }
    EXPECT_GE(gaps, 1);
}

TEST_F(RelayTest, RequestsForNoDeviceAreRefused) {
    addRecorder(10, 5, 1500);
    startServer();
    WireClient client(server_->port());
    ASSERT_EQ(0, client.login());
    // The refusals are: an unknown channel id, an address without "@", wrong credentials, channel
    // 99 and an unknown device type. Each must answer -1 and leave no channel open.
    const std::vector<sms::BsonDocPtr> refused = {
        sms::liveByIdDoc(2, "no-such-channel", 0),
        liveRequest("1", 2, "127.0.0.1:8000"),              // no "@"
        liveRequest("1", 2, "127.0.0.1:8000@admin:wrong"),  // the recorder refuses the login
        liveRequest("99", 2),                               // no such channel on it
        liveRequest("1", 2, kRecorderAddr, "nosuchtype"),
    };
    for (const auto& request : refused) {
        EXPECT_EQ(-1, client.exchange(request));
    }
    EXPECT_EQ(0u, server_->relayStats().openChannels);
    EXPECT_FALSE(client.media(300)) << "a refused stream sends nothing";
}

}  // namespace
}  // namespace smssimtest
