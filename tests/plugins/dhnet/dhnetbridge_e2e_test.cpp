// The test clip through a simulated Dahua recorder and the plug-in as the
// core loads it: the H.264 channel gives back every picture of the clip with
// the clip's times, and the plain channel the recorder's stream byte for byte.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ov/devcore.h>

#include <dhnetsdk/dhsim_control.h>

#include "e2e_fixture.h"

namespace {

using ovtest::CollectedFrames;
using ovtest::frameCount;

class DhnetbridgeE2eTest : public ovtest::PluginE2eTest {
protected:
    DhnetbridgeE2eTest() : PluginE2eTest({"OV_DHSIM_FILE", {"dahua", "127.0.0.1", "admin", "admin123", "2"}}) {}
};

}  // namespace

TEST_F(DhnetbridgeE2eTest, H264ChannelGivesEveryPictureOfTheClip) {
    expectEveryPictureOfTheClip();
}

TEST_F(DhnetbridgeE2eTest, PlainChannelGivesTheRecorderStream) {
    const std::vector<uint8_t> expected = ovtest::readBytes(simFolder() + "/clip.dhav");
    ASSERT_GT(expected.size(), 24u);

    CollectedFrames got;
    got.byBytes = true;
    got.wanted = expected.size();
    ASSERT_NO_FATAL_FAILURE(collect(OV::GetLiveSubChan(&chan_), got));

    for (const OV::StreamFrame& f : got.frames) {
        EXPECT_EQ(OV::FRAME_VENDOR_DATA, f.kind);
        EXPECT_EQ(OV::STREAM_DAHUA, f.streamType);
        EXPECT_EQ(1, f.key);
    }
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.bytes.begin()));
}

TEST_F(DhnetbridgeE2eTest, ChannelsAndVendorErrorsThroughTheCore) {
    OV::HostOpt host = {"dahua", "127.0.0.1", "admin", "admin123"};
    std::vector<std::string> ids;
    ASSERT_EQ(0, OV::EnumHostChan(&host, [&ids](OV::NodeInfo* n) { ids.push_back(n->id); }));
    EXPECT_EQ((std::vector<std::string>{"1", "2", "3", "4"}), ids);
    OV::ChanOpt wrong = {"dahua", "127.0.0.1", "admin", "nope", "1"};
    EXPECT_THROW(OV::GetLiveChan(&wrong), OV::ovnexception);
}

// Above 25 pictures a second the 40 ms steps of one second run into the next;
// the times must still never go back.
TEST_F(DhnetbridgeE2eTest, ThirtyPicturesASecondKeepTheirOrder) {
    const std::string stream = simFolder() + "/clip30.dhav";
    const std::string device =
        "{\"host\": \"127.0.0.1\", \"port\": 37778, \"users\": {\"admin\": \"admin123\"}, "
        "\"channels\": 1, \"pacing\": \"fast\", \"streams\": {\"*\": {\"main\": \"" +
        stream + "\"}}}";
    ASSERT_EQ(0, DhSim_AddDevice(device.c_str())) << DhSim_LastMessage();

    CollectedFrames got;
    got.wanted = 90;
    OV::ChanOpt chan = {"dahua", "127.0.0.1:37778", "admin", "admin123", "1"};
    ASSERT_NO_FATAL_FAILURE(collect(OV::GetLiveH264Chan(&chan), got));

    EXPECT_EQ(0, got.frames[0].time);
    for (std::size_t i = 1; i < got.frames.size(); ++i) {
        EXPECT_GE(got.frames[i].time, got.frames[i - 1].time) << i;
    }
    // the third second's first picture is not before its clock
    EXPECT_GE(got.frames[60].time, 2000);
    const std::string out = simFolder() + "/live30.h264";
    ovtest::saveBytes(got.bytes, out);
    EXPECT_EQ(90, frameCount(out));
}

// A download that begins between key frames begins at the key frame before
// it, so that FFmpeg decodes every picture of the file from the first. The
// clip has a key frame every 2 s; the example recording starts at 10:00:00.
TEST_F(DhnetbridgeE2eTest, ADownloadBetweenKeyFramesDecodesFromItsFirstPicture) {
    const std::string out = simFolder() + "/download_between_keys.dhav";
    ASSERT_NO_FATAL_FAILURE(download({2024, 5, 1, 10, 0, 1}, {2024, 5, 1, 10, 0, 7}, out));
    const std::string ts = simFolder() + "/download_between_keys.ts";
    ASSERT_EQ("175 video frames\n",
              ovtest::run("'" + ovtest::env("OV_DHAV_UNPACK") + "' '" + out + "' '" + ts + "' 2>&1"));
    EXPECT_EQ("", ovtest::decoderComplaints(ts));
    EXPECT_EQ(175, frameCount(ts)) << "10:00:00 to 10:00:07";
}

TEST_F(DhnetbridgeE2eTest, ASearchWithoutACallbackIsAMissingOperation) {
    expectASearchWithoutACallbackIsAMissingOperation();
}
