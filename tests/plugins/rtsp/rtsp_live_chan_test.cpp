// The live channel against GStreamer's RTSP server (rtsp_server.py): what the
// camera sends arrives whole and in time, logins are refused and accepted as
// the server says, a camera that goes away is reached again, and no wait for a
// camera outlasts its deadline or holds up a release.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <ov/ovnexception.h>

#include "e2e_fixture.h"
#include "frame_collector.h"
#include "h264_units.h"
#include "rtsp_live_chan.h"
#include "rtsp_server_fixture.h"

namespace {

using localtest::FrameCollector;
using rtsptest::RtspServer;
using rtsptest::SourcePath;
using Clock = std::chrono::steady_clock;

boost::shared_ptr<OV::LiveChan> Open(const std::string& addr, const char* user, const char* pass,
                                     const std::string& chan, const rtsp::LiveWaits& waits = rtsp::LiveWaits()) {
    OV::ChanOpt opt = {"rtsp", addr.c_str(), user, pass, chan.c_str()};
    rtsp::RtspLiveChan* live = new rtsp::RtspLiveChan(rtsp::RtspTargetOf(opt, false), waits);
    return OV::pluginkit::LiveFeed::Handle<OV::LiveChan>(live, live->feed());
}

// Start's failure: its message, or "" when it started.
std::string StartFailure(OV::LiveChan& chan) {
    try {
        EXPECT_EQ(0, chan.Start());
    } catch (const OV::ovnexception& e) {
        EXPECT_EQ(OV::OVN_VENDOR_FAILURE, e.code());
        return e.message();
    }
    return "";
}

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Waits (bounded) until no channel's worker runs any more.
bool WorkersEnd() {
    return localtest::eventually([] { return rtsp::RtspLiveChan::RunningWorkers() == 0; }, std::chrono::seconds(60));
}

// A port where nothing listens.
int ClosedPort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
    close(s);
    return ntohs(a.sin_port);
}

class RtspLiveChanTest : public testing::Test {
protected:
    void TearDown() override { EXPECT_TRUE(WorkersEnd()) << "a channel's worker outlived it"; }

    // Starts a channel of `chan` on the camera at addr into got and waits for `frames` frames.
    boost::shared_ptr<OV::LiveChan> Watch(const std::string& addr, const std::string& chan, FrameCollector& got,
                                          std::size_t frames) {
        boost::shared_ptr<OV::LiveChan> channel = Open(addr, "", "", chan);
        channel->SetCallback(got.callback(), OV::FrameCallback());
        EXPECT_EQ("", StartFailure(*channel));
        EXPECT_TRUE(got.waitFor(frames)) << "fewer than " << frames << " frames of " << chan;
        return channel;
    }
};

class TransportTest : public RtspLiveChanTest, public testing::WithParamInterface<const char*> {};

// The source's access units, each NAL unit byte for byte, at the times of
// the source's 25 pictures a second, key frames where the source has them.
TEST_P(TransportTest, EveryAccessUnitOfTheSourceArrivesWhole) {
    const std::vector<std::vector<rtsptest::Nal>> expected =
        rtsptest::AccessUnits(ovtest::readBytes(SourcePath("clip.h264")));
    ASSERT_EQ(100u, expected.size());
    RtspServer server;
    ASSERT_TRUE(server.Start({"--mount", "cam1=" + SourcePath("inband.mp4")})) << server.Output();

    FrameCollector log;
    Watch(server.Address(), std::string("cam1") + GetParam(), log, expected.size());
    ASSERT_FALSE(HasFailure());

    const std::vector<localtest::Delivered> frames = log.frames();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const localtest::Delivered& f = frames[i];
        const std::vector<rtsptest::Nal> units = rtsptest::NalUnits(f.bytes);
        EXPECT_EQ(expected[i], units) << "access unit " << i;
        EXPECT_EQ(OV::FRAME_H264, f.kind);
        EXPECT_EQ(OV::STREAM_H264, f.streamType);
        EXPECT_EQ(int64_t(40 * i), f.time) << i;
        EXPECT_EQ(i % 25 == 0 ? 1 : 0, f.key) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(TcpAndUdp, TransportTest, testing::Values("", "#udp"));

// A camera that names its parameter sets only in the session description:
// every key frame carries them, so each starts a stream a decoder can take,
// and the frames decode to the pictures of the source.
TEST_F(RtspLiveChanTest, ParameterSetsOfTheSessionDescriptionLeadEveryKeyFrame) {
    RtspServer server;
    ASSERT_TRUE(server.Start({"--mount", "cam1=" + SourcePath("sdp.mp4")})) << server.Output();
    FrameCollector log;
    boost::shared_ptr<OV::LiveChan> chan = Watch(server.Address(), "cam1", log, 100);
    ASSERT_FALSE(HasFailure());
    chan.reset();

    std::vector<uint8_t> stream;
    for (const localtest::Delivered& f : log.frames()) {
        const std::vector<rtsptest::Nal> units = rtsptest::NalUnits(f.bytes);
        ASSERT_FALSE(units.empty());
        if (f.key) {
            EXPECT_EQ(7, rtsptest::NalType(units[0]));
        }
        stream.insert(stream.end(), f.bytes.begin(), f.bytes.end());
    }
    const std::string received = testing::TempDir() + "rtsp_sdp_" + std::to_string(getpid()) + ".h264";
    ovtest::saveBytes(stream, received);
    const std::vector<std::string> hashes = ovtest::pictureHashes(SourcePath("sdp.mp4"));
    EXPECT_EQ(100u, hashes.size());
    EXPECT_EQ(hashes, ovtest::pictureHashes(received));
    std::remove(received.c_str());
}

struct LoginCase {
    const char* user;
    const char* pass;
    const char* says;  // in Start's message; empty: the stream plays
};

// Basic and digest logins as the server asks for them; the password has the
// characters a URL would misread. A refused login fails Start with the
// server's 401 and what to check.
TEST_F(RtspLiveChanTest, LoginsAreAcceptedAndRefusedAsTheServerSays) {
    const char* const kPassword = "p@ss:w/rd #1";
    const LoginCase cases[] = {
        {"viewer", kPassword, ""},
        {"viewer", "wrong", "refused the login of user \"viewer\" (Server returned 401 Unauthorized"},
        {"", "", "asks for a user name and password (Server returned 401 Unauthorized"},
    };
    for (const char* method : {"basic", "digest"}) {
        RtspServer server;
        ASSERT_TRUE(server.Start({"--auth", method, "--user", "viewer", "--password", kPassword, "--mount",
                                  "cam1=" + SourcePath("inband.mp4")}))
            << server.Output();
        for (const LoginCase& c : cases) {
            SCOPED_TRACE(std::string(method) + " login of \"" + c.user + "\" with \"" + c.pass + "\"");
            FrameCollector log;
            boost::shared_ptr<OV::LiveChan> chan = Open(server.Address(), c.user, c.pass, "cam1");
            chan->SetCallback(log.callback(), OV::FrameCallback());
            const Clock::time_point start = Clock::now();
            const std::string failure = StartFailure(*chan);
            if (*c.says == 0) {
                EXPECT_EQ("", failure);
                EXPECT_TRUE(log.waitFor(3));
            } else {
                EXPECT_NE(std::string::npos, failure.find(c.says)) << failure;
                EXPECT_NE(std::string::npos,
                          failure.find("check the user name and password") + failure.find("give them") + 1)
                    << failure;
                // at once, not after a deadline
                EXPECT_LT(SecondsSince(start), 5.0);
                // the password is not told to whoever reads the message
                EXPECT_EQ(std::string::npos, failure.find("p@ss")) << failure;
            }
        }
    }
}

// What the user reads when the camera is not there or has no such stream.
TEST_F(RtspLiveChanTest, AFailedStartSaysWhatToCheck) {
    RtspServer server;
    ASSERT_TRUE(server.Start({"--mount", "cam1=" + SourcePath("inband.mp4")})) << server.Output();
    const std::string closed = "127.0.0.1:" + std::to_string(ClosedPort());
    const struct {
        std::string addr;
        const char* chan;
        const char* says;
    } cases[] = {
        {server.Address(), "cam2", "has no stream rtsp://127.0.0.1:"},
        {server.Address(), "cam2", "404 Not Found"},
        {closed, "cam1", "nothing takes RTSP connections at 127.0.0.1:"},
        {closed, "cam1", "check the address and port"},
    };
    for (const auto& c : cases) {
        boost::shared_ptr<OV::LiveChan> chan = Open(c.addr, "", "", c.chan);
        const std::string failure = StartFailure(*chan);
        EXPECT_NE(std::string::npos, failure.find(c.says)) << failure;
    }
}

// A camera that takes the connection and never answers: Start gives up at
// its deadline and says so; the release is prompt.
TEST_F(RtspLiveChanTest, ASilentCameraFailsStartAtItsDeadline) {
    RtspServer silent;
    ASSERT_TRUE(silent.Start({"--silent"})) << silent.Output();
    rtsp::LiveWaits waits;
    waits.open = std::chrono::seconds(2);
    boost::shared_ptr<OV::LiveChan> chan = Open(silent.Address(), "", "", "cam1", waits);
    const Clock::time_point start = Clock::now();
    const std::string failure = StartFailure(*chan);
    const double took = SecondsSince(start);
    EXPECT_NE(std::string::npos, failure.find("did not answer rtsp://127.0.0.1:")) << failure;
    EXPECT_NE(std::string::npos, failure.find("within 2 s")) << failure;
    EXPECT_GE(took, 1.9);
    EXPECT_LT(took, 30.0);
    const Clock::time_point release = Clock::now();
    chan.reset();
    EXPECT_LT(SecondsSince(release), 5.0);
}

// The camera is killed mid-stream and comes back on its port: the same
// channel delivers again within 5 s, its times going on from where they were.
TEST_F(RtspLiveChanTest, ACameraThatComesBackIsReadAgainByTheSameChannel) {
    RtspServer server;
    const std::vector<std::string> live = {"--mount", "live=live:320x240"};
    ASSERT_TRUE(server.Start(live)) << server.Output();
    const int port = server.Port();
    FrameCollector log;
    boost::shared_ptr<OV::LiveChan> chan = Watch(server.Address(), "live", log, 10);
    ASSERT_FALSE(HasFailure());

    server.Kill();
    ASSERT_TRUE(server.Start(live, port)) << server.Output();
    const Clock::time_point back = Clock::now();
    const std::size_t before = log.count();
    ASSERT_TRUE(log.waitFor(before + 10)) << "no frames after the camera came back";
    const std::vector<localtest::Delivered> frames = log.frames();
    const double delay = std::chrono::duration<double>(frames[before].arrival - back).count();
    std::printf("frames back %.2f s after the camera\n", delay);
    EXPECT_LT(delay, 5.0);
    EXPECT_EQ(1, frames[before].key);
    for (std::size_t i = 1; i < frames.size(); ++i) {
        EXPECT_GT(frames[i].time, frames[i - 1].time) << i;
    }
}

// A camera that stops answering mid-stream, and one that takes the
// connection of a re-open and says nothing: the release waits for neither.
TEST_F(RtspLiveChanTest, AReleaseIsPromptWhateverTheCameraDoes) {
    const std::vector<std::string> live = {"--mount", "live=live:320x240"};
    {
        RtspServer server;
        ASSERT_TRUE(server.Start(live)) << server.Output();
        FrameCollector log;
        boost::shared_ptr<OV::LiveChan> chan = Watch(server.Address(), "live", log, 5);
        ASSERT_FALSE(HasFailure());
        server.Freeze();
        const Clock::time_point release = Clock::now();
        chan.reset();
        EXPECT_LT(SecondsSince(release), 5.0) << "frozen camera";
        server.Thaw();
    }
    {
        RtspServer server;
        ASSERT_TRUE(server.Start(live)) << server.Output();
        const int port = server.Port();
        FrameCollector log;
        boost::shared_ptr<OV::LiveChan> chan = Watch(server.Address(), "live", log, 5);
        ASSERT_FALSE(HasFailure());
        server.Kill();
        RtspServer silent;
        ASSERT_TRUE(silent.Start({"--silent"}, port)) << silent.Output();
        ASSERT_TRUE(silent.WaitForLine("ACCEPTED", 1, std::chrono::seconds(60))) << "the channel did not try again";
        const Clock::time_point release = Clock::now();
        chan.reset();
        EXPECT_LT(SecondsSince(release), 5.0) << "silent camera during a re-open";
    }
}

// The host's callback may drop the channel: its worker then ends by itself.
TEST_F(RtspLiveChanTest, ACallbackMayReleaseItsOwnChannel) {
    RtspServer server;
    ASSERT_TRUE(server.Start({"--mount", "live=live:320x240"})) << server.Output();
    boost::shared_ptr<OV::LiveChan> chan = Open(server.Address(), "", "", "live");
    std::mutex mutex;
    int seen = 0;
    chan->SetCallback(
        [&](OV::StreamFrame*) {
            std::lock_guard<std::mutex> lock(mutex);
            if (++seen == 3) {
                chan.reset();
            }
        },
        OV::FrameCallback());
    ASSERT_EQ("", StartFailure(*chan));
    EXPECT_TRUE(WorkersEnd());
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(3, seen);
}

// A new callback sees time 0 first; a second Start keeps the stream.
TEST_F(RtspLiveChanTest, ANewCallbackStartsTheClockAndASecondStartKeepsTheStream) {
    RtspServer server;
    ASSERT_TRUE(server.Start({"--mount", "cam1=" + SourcePath("inband.mp4")})) << server.Output();
    FrameCollector first;
    FrameCollector second;
    boost::shared_ptr<OV::LiveChan> chan = Watch(server.Address(), "cam1", first, 10);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(0, chan->Start());
    chan->SetCallback(second.callback(), OV::FrameCallback());
    ASSERT_TRUE(second.waitFor(3));
    const std::vector<localtest::Delivered> frames = second.frames();
    EXPECT_EQ(0, frames[0].time);
    EXPECT_EQ(40, frames[1].time);
    EXPECT_EQ(80, frames[2].time);
}

}  // namespace
