/*
 * Tests the renderer from AVC::CreateYuvRender, which draws a picture into a window passed as a
 * pointer-sized handle. Each test needs a display: it makes a window, renders into it, then grabs
 * the window's pixels. The grabbed pixels are checked against four known quadrant colours after an
 * encode and decode, and against FFmpeg's RGB for decoded clip pictures. Failures must give an
 * empty renderer or -1, including a render after the window was destroyed.
 */
#include <ov/avc/h264_enc.h>
#include <ov/avc/stream_dec.h>
#include <ov/avc/yuv_render.h>
#include <ov/window/top_window.h>
#include <ov/window/window_capture.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "encoded_clip.h"
#include "ffmpeg_reference.h"
#include "x_test_env.h"
#include "yuv_image.h"

namespace {

using ovtest::Rgb8;

// Ordered top-left, top-right, bottom-left, bottom-right, as the sampling below indexes them with
// q % 2 and q / 2.
const Rgb8 kColours[4] = {{200, 40, 40}, {40, 180, 60}, {50, 60, 200}, {220, 220, 220}};

// The window id travels in the bits of the handle pointer.
void* asHandle(ovwin::WindowId window) {
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window));
}

class YuvRenderTest : public ::testing::Test {
protected:
    void SetUp() override { OV_REQUIRE_DISPLAY(); }
};

TEST_F(YuvRenderTest, KnownPictureDecodedAndShownAppearsInTheWindow) {
    auto picture = ovtest::encodeAndDecode(ovtest::quadrants(320, 240, kColours));
    ASSERT_TRUE(picture);

    ovwin::WindowId window = ovwin::createWindow(480, 270, "render test");
    ASSERT_NE(window, 0u);
    auto render = AVC::CreateYuvRender(asHandle(window));
    ASSERT_TRUE(render);
    EXPECT_EQ(render->Render(picture), 0);
    ovwin::Snapshot shot;
    ASSERT_TRUE(ovwin::grabWindow(window, &shot));
    // About a quarter and three quarters of 480 and 270: the centres of the window's four
    // quarters.
    const int xs[2] = {120, 360};
    const int ys[2] = {67, 202};
    for (int q = 0; q < 4; ++q) {
        ovwin::Rgb got = shot.at(xs[q % 2], ys[q / 2]);
        EXPECT_TRUE(ovtest::near(kColours[q], got.r, got.g, got.b, 16))
            << "quadrant " << q << ": " << int(got.r) << "," << int(got.g) << "," << int(got.b);
    }
    // The renderer is released before its window is destroyed.
    render.reset();
    ovwin::destroyWindow(window);
}

// A decoded picture of a clip, plane by plane with its colour description.
class ClipPicture final : public AVC::Picture {
public:
    // picture_ is declared before frame_, so it is moved in before frame_ is made from it.
    explicit ClipPicture(ovtest::DecodedPicture picture) : picture_(std::move(picture)), frame_(picture_.frame()) {}
    // There is no packed block, so the renderer has to take the planes from Frame().
    const std::uint8_t* Data() const override { return nullptr; }
    std::int32_t Width() const override { return frame_.width; }
    std::int32_t Height() const override { return frame_.height; }
    const AVC::DecFrame* Frame() const override { return &frame_; }

private:
    ovtest::DecodedPicture picture_;
    AVC::DecFrame frame_;
};

// The window shows a picture as FFmpeg does: its own matrix (BT.709 where the
// stream says so, BT.601 otherwise) and its own range.
TEST_F(YuvRenderTest, WindowShowsTheColoursFfmpegShows) {
    constexpr int kPicture = 10;
    for (const ovtest::ColourCase& c : ovtest::kColourCases) {
        SCOPED_TRACE(c.name);
        ovtest::DecodedPicture decoded;
        std::vector<std::uint8_t> reference;
        ASSERT_NO_FATAL_FAILURE(ovtest::loadCase(c, OV_TEST_DATA_DIR, kPicture, &decoded, &reference));
        // The window has the picture's own size, so the grab compares pixel for pixel.
        ovwin::WindowId window = ovwin::createWindow(c.width, c.height, "colour test");
        ASSERT_NE(window, 0u);
        auto render = AVC::CreateYuvRender(asHandle(window));
        ASSERT_TRUE(render);
        EXPECT_EQ(render->Render(boost::shared_ptr<AVC::Picture>(new ClipPicture(decoded))), 0);
        ovwin::Snapshot shot;
        ASSERT_TRUE(ovwin::grabWindow(window, &shot));
        // The grab is taken before the renderer and the window go away.
        render.reset();
        ovwin::destroyWindow(window);
        ASSERT_EQ(shot.width, c.width);
        ASSERT_EQ(shot.height, c.height);
        ovtest::expectShownAsFfmpeg("window", c, reference, shot.rgb);
    }
}

TEST_F(YuvRenderTest, FailuresGiveEmptyResults) {
    EXPECT_FALSE(AVC::CreateYuvRender(nullptr));
    // An id for which no window was created here.
    EXPECT_FALSE(AVC::CreateYuvRender(asHandle(0x7ffffff0u)));
    ovwin::WindowId window = ovwin::createWindow(64, 64, "render test");
    ASSERT_NE(window, 0u);
    auto render = AVC::CreateYuvRender(asHandle(window));
    ASSERT_TRUE(render);
    EXPECT_EQ(render->Render(boost::shared_ptr<AVC::Picture>()), -1);

    auto picture = ovtest::encodeAndDecode(ovtest::movingPattern(64, 64, 0));
    ASSERT_TRUE(picture);
    EXPECT_EQ(render->Render(picture), 0);
    ASSERT_TRUE(ovwin::destroyWindow(window));
    EXPECT_EQ(render->Render(picture), -1);  // the window is gone; the process is not
}

}  // namespace
