// The test clip through a simulated recorder and the plug-in as the core loads
// it: the H.264 channel gives back every picture of the clip, and the plain
// channel the recorder's stream byte for byte.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ov/devcore.h>

#include "e2e_fixture.h"

namespace {

using ovtest::CollectedFrames;
using ovtest::frameCount;

class HcnetbridgeE2eTest : public ovtest::PluginE2eTest {
protected:
    HcnetbridgeE2eTest() : PluginE2eTest({"OV_HIKSIM_FILE", {"hik", "127.0.0.1", "admin", "12345", "2"}}) {}
};

}  // namespace

TEST_F(HcnetbridgeE2eTest, H264ChannelGivesEveryPictureOfTheClip) {
    expectEveryPictureOfTheClip();
}

TEST_F(HcnetbridgeE2eTest, PlainChannelGivesTheRecorderStream) {
    const std::vector<uint8_t> expected = ovtest::readBytes(simFolder() + "/clip.ps");
    ASSERT_GT(expected.size(), 40u);

    CollectedFrames got;
    got.byBytes = true;
    got.wanted = expected.size();
    ASSERT_NO_FATAL_FAILURE(collect(OV::GetLiveChan(&chan_), got));

    EXPECT_EQ(OV::FRAME_VENDOR_HEADER, got.frames[0].kind);
    EXPECT_EQ(40, got.frames[0].size);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.bytes.begin()));
    const std::string out = simFolder() + "/live.ps";
    ovtest::saveBytes(got.bytes, out);
    EXPECT_GE(frameCount(out), frameCount(ovtest::env("OV_TEST_CLIP")));
}
