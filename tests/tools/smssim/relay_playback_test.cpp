// Playbacks: a device's own playback of a range and a configured file, each
// paced by its client.

#include <ov/facade.h>

#include <string>
#include <thread>
#include <vector>

#include <pstest/stream_files.h>

#include "playback_feed.h"
#include "relay_fixture.h"

namespace smssimtest {
namespace {

// The time texts go out unchecked, which lets the refusal test send "yesterday" as a start.
sms::BsonDocPtr playbackRequest(const std::string& chan, const std::string& st, const std::string& et) {
    sms::DocBuilder b;
    b.i32("fcode", sms::FC_PLAYBACK_BY_DEVICE)
        .i32("sn", 2)
        .text("devtype", "hik")
        .text("devaddr", kRecorderAddr)
        .text("chnlname", chan)
        .text("userdata", "")
        .text("st", st)
        .text("et", et);
    return b.finish();
}

// The range is a fixed two seconds; the second test configures the channel "rec" with a file to
// play.
sms::BsonDocPtr playbackById(const std::string& id) {
    sms::DocBuilder b;
    b.i32("fcode", sms::FC_PLAYBACK_BY_ID)
        .i32("sn", 2)
        .text("chnlid", id)
        .text("userdata", "")
        .text("st", "2024-05-01 10:00:00")
        .text("et", "2024-05-01 10:00:02");
    return b.finish();
}

// Reads what the playback sends; every 16th frame the reader pauses, a
// decoder that is behind.
std::vector<Media> readSlowly(WireClient& client, std::size_t bytes, std::size_t* peakSent, smssim::SimServer& server) {
    std::vector<Media> frames;
    std::size_t total = 0;
    // Stops once the payload bytes reach `bytes`, or when media() gives none (end of connection,
    // broken frame, or 20 s without a frame), so the caller's byte totals show any loss or excess.
    while (total < bytes) {
        auto frame = client.media();
        if (!frame) {
            break;
        }
        total += frame->d.size();
        frames.push_back(*frame);
        // Pausing lets a server that does not pace itself to this client pile up data, which then
        // shows in peakQueuedBytes.
        if (frames.size() % 16 == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // The peak is sampled after every frame over all the server's streams and only ever rises,
        // so the caller must start *peakSent at 0.
        for (const smssim::SimStreamStats& s : server.streamStats()) {
            *peakSent = std::max<std::size_t>(*peakSent, s.peakQueuedBytes);
        }
    }
    return frames;
}

TEST_F(RelayTest, ADevicePlaybackSendsTheWholeRecordingAtTheClientsPace) {
    addRecorder(50, 10, 20000, "fast");  // the recorder sends as fast as it is taken
    startServer();
    // the recorder's size of the recording: the header and every pack
    OV::Init();
    // The recorder's own query over the same two seconds gives the expected byte total: each
    // RcdInfo's size is added to `size`.
    OV::QueryRcdOpt query;
    // Assigning through the ChanOpt base fills only the device type, address, credentials and
    // channel, leaving the range and callback to the next lines.
    static_cast<OV::ChanOpt&>(query) = OV::ChanOpt{"hik", "127.0.0.1:8000", "admin", "12345", "1"};
    query.start = OV::DevTime{2024, 5, 1, 10, 0, 0};
    query.end = OV::DevTime{2024, 5, 1, 10, 0, 2};
    int64_t size = 0;
    query.callback = [&](OV::RcdInfo* info) { size += info->size; };
    ASSERT_EQ(0, OV::QueryRcd(&query));
    OV::Fini();
    ASSERT_GT(size, 0);

    auto client = watcher(playbackRequest("1", "2024-05-01 10:00:00", "2024-05-01 10:00:02"), 8192);
    std::size_t peak = 0;
    const std::vector<Media> frames = readSlowly(*client, static_cast<std::size_t>(size), &peak, *server_);
    ASSERT_FALSE(frames.empty());
    // The first frame is typed 5 and carries exactly the first 40 bytes of the recorder's stream.
    EXPECT_EQ(5, frames[0].t);
    EXPECT_EQ(std::vector<uint8_t>(stream_.begin(), stream_.begin() + 40), frames[0].d);
    std::size_t total = 0;
    for (const Media& m : frames) {
        EXPECT_EQ(1, m.st);
        total += m.d.size();
    }
    // readSlowly stops at or past `size`, so equality also proves the last frame ended exactly on
    // the recording's end.
    EXPECT_EQ(static_cast<std::size_t>(size), total) << "nothing lost, nothing added";
    // The server's queue may exceed kPlaybackWindow by at most 64 KiB of slack.
    EXPECT_LE(peak, smssim::kPlaybackWindow + 64 * 1024) << "the server read ahead of its client";
    EXPECT_FALSE(client->media(300)) << "the range has ended";
}

TEST_F(RelayTest, AConfiguredFilePlaysBackByteForByteWithinItsWindow) {
    // Adding i / 4096 shifts the pattern once per 4 KiB: i * 7 alone repeats every 256 bytes, so a
    // block repeated or skipped by 4096 bytes would still compare equal without it.
    std::vector<uint8_t> file(3 * 1024 * 1024 + 123);
    for (std::size_t i = 0; i < file.size(); ++i) {
        file[i] = static_cast<uint8_t>(i * 7 + i / 4096);
    }
    // The file starts with the four characters "IMKH"; copy_n takes 4, leaving out the terminator.
    std::copy_n("IMKH", 4, file.begin());
    smssim::SimConfig config;
    smssim::SimChannel channel;
    channel.devtype = "hik";
    channel.playbackFile = pstest::WriteFile("relay-playback.ps", file);
    config.channels["rec"] = channel;
    startServer(config);

    auto client = watcher(playbackById("rec"), 8192);
    std::size_t peak = 0;
    const std::vector<Media> frames = readSlowly(*client, file.size(), &peak, *server_);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(5, frames[0].t);
    // A first frame of 40 bytes typed 5, then frames typed 4, which joined must give back the file
    // byte for byte.
    EXPECT_EQ(40u, frames[0].d.size());
    std::vector<uint8_t> joined;
    for (const Media& m : frames) {
        EXPECT_EQ(1, m.st);
        EXPECT_EQ(&m == &frames[0] ? 5 : 4, m.t);
        joined.insert(joined.end(), m.d.begin(), m.d.end());
    }
    EXPECT_EQ(file, joined);
    EXPECT_LE(peak, smssim::kPlaybackWindow + 64 * 1024);
}

// A range in the future, an unreadable start and an unknown channel id are each answered with
// retcode -1, and no media follows within 300 ms.
TEST_F(RelayTest, PlaybacksOfNothingAreRefused) {
    addRecorder(20, 10, 1500, "fast");
    startServer();
    WireClient client(server_->port());
    ASSERT_EQ(0, client.login());
    EXPECT_EQ(-1, client.exchange(playbackRequest("1", "2030-01-01 00:00:00", "2030-01-01 00:01:00")));
    EXPECT_EQ(-1, client.exchange(playbackRequest("1", "yesterday", "2024-05-01 10:00:02")));
    EXPECT_EQ(-1, client.exchange(playbackById("no-such-channel")));
    EXPECT_FALSE(client.media(300));
}

}  // namespace
}  // namespace smssimtest
