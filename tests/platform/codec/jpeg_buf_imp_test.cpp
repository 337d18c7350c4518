#include <ov/avc/jpeg_buf.h>

#include <turbojpeg.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ffmpeg_reference.h"
#include "yuv_image.h"

namespace {

// What a viewer shows of a JPEG: libjpeg-turbo's RGB. Chroma is taken per 2x2
// block as FFmpeg's swscale takes it; libjpeg's default smoothing would put
// the difference of two upsampling filters at every sharp colour edge of the
// test pattern (about 30 dB, for cjpeg's own JPEG of FFmpeg's RGB as well).
std::vector<std::uint8_t> jpegToRgb(const AVC::JpegBuf& jpeg, int width, int height) {
    std::vector<std::uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    tjhandle h = tjInitDecompress();
    int w = 0;
    int hh = 0;
    int subsamp = -1;
    int colourspace = -1;
    const bool ok = tjDecompressHeader3(h, jpeg.Data(), static_cast<unsigned long>(jpeg.Size()), &w, &hh, &subsamp,
                                        &colourspace) == 0 &&
                    w == width && hh == height &&
                    tjDecompress2(h, jpeg.Data(), static_cast<unsigned long>(jpeg.Size()), rgb.data(), width, 0, height,
                                  TJPF_RGB, TJFLAG_FASTUPSAMPLE) == 0;
    tjDestroy(h);
    return ok ? rgb : std::vector<std::uint8_t>();
}

// Decodes a JPEG back to one YUV420P block without row padding, odd sizes too.
bool decodeJpeg(const AVC::JpegBuf& jpeg, int* width, int* height, std::vector<std::uint8_t>* yuv) {
    tjhandle h = tjInitDecompress();
    int subsamp = -1;
    int colourspace = -1;
    bool ok = tjDecompressHeader3(h, jpeg.Data(), static_cast<unsigned long>(jpeg.Size()), width, height, &subsamp,
                                  &colourspace) == 0 &&
              subsamp == TJSAMP_420;
    if (ok) {
        // TurboJPEG writes whole 2x2 blocks, so its planes are padded to even sides
        std::vector<std::uint8_t> padded[3];
        unsigned char* planes[3];
        int strides[3];
        for (int i = 0; i < 3; ++i) {
            strides[i] = tjPlaneWidth(i, *width, TJSAMP_420);
            padded[i].resize(static_cast<size_t>(strides[i]) * tjPlaneHeight(i, *height, TJSAMP_420));
            planes[i] = padded[i].data();
        }
        ok = tjDecompressToYUVPlanes(h, jpeg.Data(), static_cast<unsigned long>(jpeg.Size()), planes, *width, strides,
                                     *height, 0) == 0;
        yuv->clear();
        for (int i = 0; i < 3 && ok; ++i) {
            const int w = i == 0 ? *width : (*width + 1) / 2;
            const int rows = i == 0 ? *height : (*height + 1) / 2;
            for (int row = 0; row < rows; ++row) {
                const std::uint8_t* from = planes[i] + static_cast<size_t>(row) * strides[i];
                yuv->insert(yuv->end(), from, from + w);
            }
        }
    }
    tjDestroy(h);
    return ok;
}

TEST(JpegBufTest, JpegOfAKnownPictureDecodesBackCloseToIt) {
    struct Case {
        int width;
        int height;
    };
    for (Case c : {Case{640, 360}, Case{33, 17}, Case{1920, 1080}}) {
        const ovtest::YuvImage source = ovtest::movingPattern(c.width, c.height, 3);
        const std::vector<std::uint8_t> packed = source.packed();
        // unspecified colour is video range, so the JPEG holds the stretched levels
        const ovtest::YuvImage img = ovtest::toFullRange(source);
        auto jpeg = AVC::yuv420p_to_jpeg(packed.data(), c.width, c.height);
        ASSERT_TRUE(jpeg);
        ASSERT_GT(jpeg->Size(), 4);
        EXPECT_EQ(jpeg->Data()[0], 0xff);  // SOI
        EXPECT_EQ(jpeg->Data()[1], 0xd8);
        EXPECT_EQ(jpeg->Data()[jpeg->Size() - 2], 0xff);  // EOI
        EXPECT_EQ(jpeg->Data()[jpeg->Size() - 1], 0xd9);
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> back;
        ASSERT_TRUE(decodeJpeg(*jpeg, &width, &height, &back));
        ASSERT_EQ(width, c.width);
        ASSERT_EQ(height, c.height);
        EXPECT_GT(ovtest::psnr(img.y.data(), c.width, back.data(), c.width, c.width, c.height), 35.0)
            << c.width << "x" << c.height;
        const std::uint8_t* u = back.data() + c.width * c.height;
        EXPECT_GT(
            ovtest::psnr(img.u.data(), img.chromaWidth(), u, img.chromaWidth(), img.chromaWidth(), img.chromaHeight()),
            35.0);
    }
}

TEST(JpegBufTest, BadArgumentsGiveNothing) {
    const std::vector<std::uint8_t> packed = ovtest::movingPattern(16, 16, 0).packed();
    EXPECT_FALSE(AVC::yuv420p_to_jpeg(nullptr, 16, 16));
    for (auto [w, h] : {std::pair{0, 16}, {16, 0}, {-16, 16}, {16, -1}, {16385, 1}, {1, 16385}}) {
        EXPECT_FALSE(AVC::yuv420p_to_jpeg(packed.data(), w, h)) << w << "x" << h;
    }
}

// What a person sees: the JPEG of a decoded picture, opened in any viewer,
// against FFmpeg's own RGB of the same picture.
TEST(JpegBufTest, CaptureShowsTheColoursFfmpegShows) {
    constexpr int kPicture = 10;
    for (const ovtest::ColourCase& c : ovtest::kColourCases) {
        SCOPED_TRACE(c.name);
        ovtest::DecodedPicture picture;
        std::vector<std::uint8_t> reference;
        ASSERT_NO_FATAL_FAILURE(ovtest::loadCase(c, OV_TEST_DATA_DIR, kPicture, &picture, &reference));
        EXPECT_EQ(picture.colour.matrix == 2 ? 0 : picture.colour.matrix, c.matrix);
        // the file decoder brings full-range pictures to video range and says so
        EXPECT_EQ(picture.colour.range, c.range == AVC::COLOUR_RANGE_FULL ? AVC::COLOUR_RANGE_VIDEO : c.range);

        const AVC::DecFrame frame = picture.frame();
        const std::vector<std::uint8_t> packed = picture.yuv.packed();
        // planes and packed block, the two ways in, give the same JPEG
        auto fromPlanes = AVC::yuv420p_to_jpeg(&frame);
        auto fromBlock = AVC::yuv420p_to_jpeg(packed.data(), c.width, c.height, picture.colour);
        ASSERT_TRUE(fromPlanes);
        ASSERT_TRUE(fromBlock);
        EXPECT_TRUE(std::equal(fromPlanes->Data(), fromPlanes->Data() + fromPlanes->Size(), fromBlock->Data(),
                               fromBlock->Data() + fromBlock->Size()));
        const std::vector<std::uint8_t> shown = jpegToRgb(*fromPlanes, c.width, c.height);
        ASSERT_FALSE(shown.empty());
        ovtest::expectShownAsFfmpeg("JPEG", c, reference, shown);
    }
}

}  // namespace
