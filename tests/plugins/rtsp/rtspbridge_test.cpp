// The plug-in as the device layer loads it, beside localbridge, whose decoder
// of stream type 0 takes the camera's frames: a camera over RTSP is shown,
// recorded and captured as FFmpeg decodes its stream.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <ov/devcore.h>
#include <ov/window/top_window.h>
#include <ov/window/window_capture.h>

#include "djpeg_rgb.h"
#include "e2e_fixture.h"
#include "frame_collector.h"
#include "rtsp_server_fixture.h"
#include "window_pictures.h"
#include "x_test_env.h"

namespace {

using rtsptest::RtspServer;
using rtsptest::SourcePath;

template <class Fn>
std::string FailureOf(Fn fn, int32_t code) {
    try {
        fn();
        ADD_FAILURE() << "no ovnexception, expected " << code;
    } catch (const OV::ovnexception& e) {
        EXPECT_EQ(code, e.code()) << e.message();
        return e.message();
    }
    return "";
}

class RtspBridgeTest : public testing::Test {
protected:
    void SetUp() override { OV::Init(); }
    void TearDown() override { OV::Fini(); }
};

TEST_F(RtspBridgeTest, LiveSlotsOnlyAndChannelTextsThatNameNoStreamAreRefused) {
    const std::vector<std::string> types = GetVideoDevSDKTypes();
    EXPECT_EQ((std::vector<std::string>{"file", "rtsp"}), types);
    OV::ChanOpt opt = {"rtsp", "127.0.0.1:1", "", "", "stream1"};
    // channels are made without touching the camera
    EXPECT_TRUE(OV::GetLiveChan(&opt));
    EXPECT_TRUE(OV::GetLiveSubChan(&opt));
    EXPECT_TRUE(OV::GetLiveH264Chan(&opt));
    EXPECT_TRUE(OV::GetLiveH264SubChan(&opt));
    FailureOf([&] { OV::GetPtzChan(&opt); }, OV::OVN_NO_OPERATION);
    OV::HostOpt host = {"rtsp", "127.0.0.1", "", ""};
    FailureOf([&] { OV::EnumHostChan(&host, [](OV::NodeInfo*) {}); }, OV::OVN_NO_OPERATION);
    // the decoders of the camera's frames are another plug-in's
    EXPECT_FALSE(GetVideoDevSDK("rtsp")->GetLivePlayDec);

    OV::ChanOpt url = {"rtsp", "10.1.1.1", "admin", "pw", "rtsp://10.1.1.1/stream1"};
    const std::string message = FailureOf([&] { OV::GetLiveChan(&url); }, OV::OVN_VENDOR_FAILURE);
    EXPECT_NE(std::string::npos, message.find("without \"rtsp://\" and the host")) << message;
}

// Every frame goes into the live decoder of its stream type, which shows it
// in a window and records it; at the end the window, a capture and the
// recording hold the source's pictures as FFmpeg decodes them.
TEST_F(RtspBridgeTest, TheCameraIsShownRecordedAndCapturedAsFfmpegDecodesIt) {
    OV_REQUIRE_DISPLAY();
    const std::string source = SourcePath("inband.mp4");
    const std::vector<std::vector<uint8_t>> pictures = windowtest::FfmpegPictures(source);
    ASSERT_EQ(100u, pictures.size());
    RtspServer server;
    ASSERT_TRUE(server.Start({"--mount", "cam1=" + source})) << server.Output();

    const ovwin::WindowId window = ovwin::createWindow(windowtest::kWindowWidth, windowtest::kWindowHeight, "rtsp");
    ASSERT_NE(0u, window);
    const std::string recording = testing::TempDir() + "rtspbridge_" + std::to_string(getpid()) + ".ps";
    boost::shared_ptr<OV::LivePlayDec> dec = OV::GetLivePlayDec(OV::STREAM_H264);
    ASSERT_EQ(0, dec->SetWnd(window));
    ASSERT_EQ(0, dec->StartSave(recording.c_str()));

    const std::string addr = server.Address();
    OV::ChanOpt opt = {"rtsp", addr.c_str(), "", "", "cam1"};
    boost::shared_ptr<OV::LiveChan> chan = OV::GetLiveH264Chan(&opt);
    localtest::FrameCollector log;
    OV::FrameCallback logFrame = log.callback();
    chan->SetCallback(
        [&dec, logFrame](OV::StreamFrame* f) {
            dec->InputData(f->streamType, f->data, f->size);
            logFrame(f);
        },
        OV::FrameCallback());
    ASSERT_EQ(0, chan->Start());
    ASSERT_TRUE(log.waitFor(100));
    chan.reset();
    EXPECT_EQ(0, dec->StopSave());

    // the decoder shows at an even pace: the picture drawn last lands a tick later
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ovwin::Snapshot shot;
    ASSERT_TRUE(ovwin::grabWindow(window, &shot));
    const std::size_t shown = windowtest::ClosestPicture(shot.rgb, pictures);
    EXPECT_LT(windowtest::MeanDifference(shot.rgb, pictures[shown]), 8.0) << "the window shows no picture of it";

    boost::shared_ptr<OV::JpegData> jpeg = dec->Capture();
    ASSERT_TRUE(jpeg);
    int width = 0;
    int height = 0;
    const std::vector<uint8_t> captured =
        ovtest::djpegRgb(std::vector<uint8_t>(jpeg->Data(), jpeg->Data() + jpeg->Size()), &width, &height);
    ASSERT_EQ(windowtest::kWindowWidth, width);
    ASSERT_EQ(windowtest::kWindowHeight, height);
    const std::size_t capturedAt = windowtest::ClosestPicture(captured, pictures);
    EXPECT_LT(windowtest::MeanDifference(captured, pictures[capturedAt]), 8.0) << "the capture is no picture of it";
    dec.reset();
    ovwin::destroyWindow(window);

    EXPECT_EQ(ovtest::pictureHashes(source), ovtest::pictureHashes(recording));
    std::remove(recording.c_str());
}

}  // namespace
