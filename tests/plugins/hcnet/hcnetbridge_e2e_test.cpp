// The test clip through a simulated recorder and the plug-in as the core loads
// it: the H.264 channel gives back every picture of the clip, and the plain
// channel the recorder's stream byte for byte.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ov/devcore.h>
#include <ov/ovnexception.h>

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

// A download as a host sees it through the core: FFmpeg decodes every picture
// of the file, from the first, and reads the file's length from its clock.
// The clip has a key picture every 2 s; the recordings of the example
// recorder run from 10:00:00 to 10:10:00 and from 11:00:00 to 11:00:30.
TEST_F(HcnetbridgeE2eTest, DownloadsDecodeFromTheirFirstPictureWithAClockThatRunsOn) {
    struct Case {
        const char* name;
        OV::DevTime from, to;
        int pictures;
        double seconds;
    } cases[] = {
        // begins at the key picture at 10:00:00
        {"between_keys", {2024, 5, 1, 10, 0, 1}, {2024, 5, 1, 10, 0, 7}, 175, 7},
        // the last two seconds of one recording, the first two of the next
        {"two_recordings", {2024, 5, 1, 10, 9, 58}, {2024, 5, 1, 11, 0, 2}, 100, 4},
    };
    for (const Case& c : cases) {
        const std::string out = simFolder() + "/download_" + c.name + ".ps";
        ASSERT_NO_FATAL_FAILURE(download(c.from, c.to, out));
        EXPECT_EQ("", ovtest::decoderComplaints(out)) << c.name;
        EXPECT_EQ(c.pictures, frameCount(out)) << c.name;
        const double seconds =
            std::atof(ovtest::run("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + out + "'").c_str());
        EXPECT_NEAR(c.seconds, seconds, 0.2) << c.name;
    }
}

TEST_F(HcnetbridgeE2eTest, ASearchWithoutACallbackIsAMissingOperation) {
    expectASearchWithoutACallbackIsAMissingOperation();
}
