#include "relay_fixture.h"

#include <mutex>

#include <pstest/ps_builder.h>
#include <pstest/stream_files.h>

namespace smssimtest {

namespace {
// The server's log callback can run on its own threads while a test calls logged(), so both take
// this lock around log_.
std::mutex logMutex;
}

// The frame must start with the 00 00 00 01 start code. Byte 4 is the unit header, and the low
// seven bits of byte 5 carry the index: 00 00 00 01 65 07 gives 7.
int unitIndex(const std::vector<uint8_t>& d) {
    if (d.size() < 6 || d[0] != 0 || d[1] != 0 || d[2] != 0 || d[3] != 1) {
        return -1;
    }
    return d[5] & 0x7F;
}

// Byte 4 follows a four-byte start code; its low five bits are the H.264 NAL unit type, and 5
// marks an IDR slice. The start code itself is not checked.
bool isKeyUnit(const std::vector<uint8_t>& d) {
    return d.size() > 4 && (d[4] & 0x1F) == 5;
}

// sn is fixed at 2 and audio is always asked for. In the tests, mode 0 gives H.264 frames and mode
// 2 the recorder's own stream.
sms::BsonDocPtr liveRequest(const std::string& chan, int32_t mode, const std::string& devaddr,
                            const std::string& type) {
    sms::DocBuilder b;
    b.i32("fcode", sms::FC_LIVE_BY_DEVICE)
        .i32("sn", 2)
        .text("devtype", type)
        .text("devaddr", devaddr)
        .text("chnlname", chan)
        .text("userdata", "")
        .boolean("hasaudio", true)
        .i32("streammode", mode);
    return b.finish();
}

void RelayTest::SetUp() {
    // An ASSERT here stops the test before its body runs if the simulator cannot be reset.
    ASSERT_EQ(0, HikSim_Reset());
}

void RelayTest::TearDown() {
    // The server is stopped first so that its clients and device channels close before the checks;
    // only then must no relay channel or simulated play be left.
    if (server_) {
        server_->stop();
        EXPECT_EQ(0u, server_->relayStats().openChannels);
        server_.reset();
    }
    EXPECT_EQ(0, HikSim_ActivePlays()) << "a device channel outlived the server's clients";
    HikSim_Reset();
}

void RelayTest::addRecorder(int frames, int gop, std::size_t size, const std::string& pacing) {
    // The counter lives for the whole process, so each call writes a new file: relay1.ps,
    // relay2.ps and so on.
    static int files = 0;
    stream_ = pstest::MakeHikStream(pstest::FakeVideo(frames, 0, gop, size));
    streamPath_ = pstest::WriteFile("relay" + std::to_string(++files) + ".ps", stream_);
    // The device JSON gives credentials matching kRecorderAddr and, under "*", the stream file and
    // a two-second recording for its channels.
    const std::string device =
        R"({"host": "127.0.0.1", "port": 8000, "users": {"admin": "12345"},
        "analogChannels": 4, "pacing": ")" +
        pacing + R"(", "channels": {"*": {"main": ")" + streamPath_ +
        R"(", "recordings": [{"begin": "2024-05-01 10:00:00", "end": "2024-05-01 10:00:02"}]}}})";
    ASSERT_EQ(0, HikSim_AddDevice(device.c_str())) << HikSim_LastMessage();
}

void RelayTest::startServer(smssim::SimConfig config) {
    // Request recording is always switched off, whatever the caller's config says.
    config.recordRequests = false;
    server_.reset(new smssim::SimServer(config));
    // The log sink is set before start() so that no line from startup is missed.
    server_->setLog([this](const std::string& line) {
        std::lock_guard<std::mutex> lock(logMutex);
        log_.push_back(line);
    });
    server_->start();
}

std::vector<std::string> RelayTest::logged(const std::string& part) {
    std::lock_guard<std::mutex> lock(logMutex);
    std::vector<std::string> found;
    for (const std::string& line : log_) {
        if (line.find(part) != std::string::npos) {
            found.push_back(line);
        }
    }
    return found;
}

std::unique_ptr<WireClient> RelayTest::watcher(const sms::BsonDocPtr& request, int receiveBuffer) {
    // EXPECT rather than ASSERT lets this helper return a value; a failed login or answer is
    // recorded, but the client is still handed back.
    std::unique_ptr<WireClient> client(new WireClient(server_->port(), receiveBuffer));
    EXPECT_EQ(0, client->login());
    EXPECT_EQ(0, client->exchange(request));
    return client;
}

}  // namespace smssimtest
