#pragma once

// One picture of a media file twice: as the codec library decodes it (planes
// and colour description) and as FFmpeg shows it (RGB from the ffmpeg
// command, which is what a person compares a capture with). Also the clips
// these tests make with the ffmpeg command.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include <ov/avc/dec_frame.h>
#include <ov/avc/file_dec.h>

#include "encoded_clip.h"
#include "yuv_image.h"

namespace ovtest {

struct DecodedPicture {
    YuvImage yuv{0, 0};
    AVC::ColourInfo colour{};

    AVC::DecFrame frame() const {
        AVC::DecFrame f = frameOf(yuv, 0);
        f.colour = colour;
        return f;
    }
};

// Picture number index (0 first, in display order) through AVC::CreateFileDec.
inline bool decodeWithLibrary(const std::string& path, int index, DecodedPicture* out) {
    auto dec = AVC::CreateFileDec(path.c_str());
    if (!dec) {
        return false;
    }
    int seen = 0;
    bool got = false;
    dec->Start([&](AVC::DecFrame* f) {
        if (seen++ != index) {
            return;
        }
        out->yuv = YuvImage(f->width, f->height);
        for (int row = 0; row < f->height; ++row) {
            std::copy_n(f->data[0] + static_cast<size_t>(row) * f->linesize[0], f->width,
                        &out->yuv.y[static_cast<size_t>(row) * f->width]);
        }
        const int cw = out->yuv.chromaWidth();
        for (int row = 0; row < out->yuv.chromaHeight(); ++row) {
            std::copy_n(f->data[1] + static_cast<size_t>(row) * f->linesize[1], cw, &out->yuv.u[row * size_t(cw)]);
            std::copy_n(f->data[2] + static_cast<size_t>(row) * f->linesize[2], cw, &out->yuv.v[row * size_t(cw)]);
        }
        out->colour = f->colour;
        got = true;
    });
    while (!got && dec->Step() >= 0) {
    }
    return got;
}

// The same picture as the ffmpeg command turns it into RGB 8:8:8.
inline std::vector<std::uint8_t> decodeWithFfmpeg(const std::string& path, int index, int width, int height) {
    const std::string command = "ffmpeg -nostdin -v error -i '" + path + "' -vf 'select=eq(n\\," +
                                std::to_string(index) + ")' -frames:v 1 -f rawvideo -pix_fmt rgb24 -";
    std::vector<std::uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return {};
    }
    const size_t got = std::fread(rgb.data(), 1, rgb.size(), pipe);
    const int rc = pclose(pipe);
    return got == rgb.size() && rc == 0 ? rgb : std::vector<std::uint8_t>();
}

// A clip made by the ffmpeg command in the test's temporary folder; arguments
// go between the source and the file name. Empty when ffmpeg fails.
inline std::string makeClip(const std::string& name, const std::string& source, const std::string& arguments) {
    const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_" + name;
    const std::string command =
        "ffmpeg -nostdin -v error -y -f lavfi -i '" + source + "' " + arguments + " '" + path + "'";
    return std::system(command.c_str()) == 0 ? path : std::string();
}

struct ColourCase {
    const char* name;
    const char* source;     // lavfi source, or empty for tests/data/clip.mp4
    const char* arguments;  // ffmpeg arguments that make the clip
    int width;
    int height;
    int matrix;  // what the decoder must report
    int range;
};

// Clips of each kind of colour description a camera sends: SD untagged (read
// as BT.601 video range), HD tagged BT.709 video range, HD BT.709 full range.
inline const ColourCase kColourCases[] = {
    {"sd_untagged", "", "", 640, 360, 0, 0},
    {"hd709_tv.mp4", "testsrc2=size=1280x720:rate=25:duration=0.48",
     "-vf format=rgb24,scale=out_color_matrix=bt709:out_range=tv,format=yuv420p -c:v libx264 -crf 16 "
     "-colorspace bt709 -color_primaries bt709 -color_trc bt709 -color_range tv",
     1280, 720, AVC::COLOUR_MATRIX_BT709, AVC::COLOUR_RANGE_VIDEO},
    {"hd709_pc.mp4", "testsrc2=size=1280x720:rate=25:duration=0.48",
     "-vf format=rgb24,scale=out_color_matrix=bt709:out_range=pc,format=yuvj420p -c:v libx264 -crf 16 "
     "-colorspace bt709 -color_primaries bt709 -color_trc bt709 -color_range pc",
     1280, 720, AVC::COLOUR_MATRIX_BT709, AVC::COLOUR_RANGE_FULL},
};

// The clip of a case: made in the temporary folder, or the one in dataDir.
inline std::string clipOf(const ColourCase& c, const std::string& dataDir) {
    return *c.source ? makeClip(c.name, c.source, c.arguments) : dataDir + "/clip.mp4";
}

inline double rgbPsnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size() || a.empty()) {
        return 0;
    }
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - b[i];
        sum += d * d;
    }
    const double mse = sum / double(a.size());
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// Colours of flat areas (bars, backgrounds): the differences over the pixels
// whose 7x7 neighbourhood in the reference is one colour, away from edges
// where chroma filters legitimately differ. The mean catches a shift of
// levels or hues; single pixels of saturated colours next to an edge may be
// off by 20 levels and more in any 4:2:0 JPEG of quality 85 (cjpeg's own of
// FFmpeg's RGB as well), so the worst is for reports only.
struct FlatAreas {
    int pixels = 0;
    double mean = 0;  // mean absolute difference per channel
    int worst = 0;
    int worstX = 0;
    int worstY = 0;
};

inline FlatAreas compareFlatAreas(const std::vector<std::uint8_t>& reference, const std::vector<std::uint8_t>& got,
                                  int width, int height) {
    FlatAreas out;
    constexpr int kReach = 3;
    auto at = [&](const std::vector<std::uint8_t>& img, int x, int y, int c) {
        return int(img[(static_cast<size_t>(y) * width + x) * 3 + c]);
    };
    for (int y = kReach; y < height - kReach; y += 2) {
        for (int x = kReach; x < width - kReach; x += 2) {
            bool flat = true;
            for (int dy = -kReach; dy <= kReach && flat; ++dy) {
                for (int dx = -kReach; dx <= kReach && flat; ++dx) {
                    for (int c = 0; c < 3; ++c) {
                        flat = flat && std::abs(at(reference, x + dx, y + dy, c) - at(reference, x, y, c)) <= 1;
                    }
                }
            }
            if (!flat) {
                continue;
            }
            ++out.pixels;
            for (int c = 0; c < 3; ++c) {
                const int d = std::abs(at(reference, x, y, c) - at(got, x, y, c));
                out.mean += d;
                if (d > out.worst) {
                    out.worst = d;
                    out.worstX = x;
                    out.worstY = y;
                }
            }
        }
    }
    if (out.pixels > 0) {
        out.mean /= 3.0 * out.pixels;
    }
    return out;
}

// A case's picture number index through the library and through ffmpeg;
// the clip is removed again if the test made it. Fails the test on error.
inline void loadCase(const ColourCase& c, const std::string& dataDir, int index, DecodedPicture* decoded,
                     std::vector<std::uint8_t>* reference) {
    const std::string path = clipOf(c, dataDir);
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(decodeWithLibrary(path, index, decoded));
    *reference = decodeWithFfmpeg(path, index, c.width, c.height);
    if (*c.source) {
        std::remove(path.c_str());
    }
    ASSERT_EQ(decoded->yuv.width, c.width);
    ASSERT_EQ(decoded->yuv.height, c.height);
    ASSERT_FALSE(reference->empty());
}

// What a person sees (shown) against FFmpeg's RGB: above 35 dB, and flat
// areas not shifted. Prints the figures.
inline void expectShownAsFfmpeg(const char* what, const ColourCase& c, const std::vector<std::uint8_t>& reference,
                                const std::vector<std::uint8_t>& shown) {
    const double psnr = rgbPsnr(reference, shown);
    const FlatAreas flat = compareFlatAreas(reference, shown, c.width, c.height);
    std::printf(
        "%s, %s: against FFmpeg's RGB %.2f dB; flat areas (%d samples) %.2f levels apart on average, %d at "
        "worst (%d,%d)\n",
        c.name, what, psnr, flat.pixels, flat.mean, flat.worst, flat.worstX, flat.worstY);
    EXPECT_GT(psnr, 35.0) << what;
    EXPECT_GT(flat.pixels, c.width * c.height / 40) << what;
    EXPECT_LT(flat.mean, 1.5) << what;
}

}  // namespace ovtest
