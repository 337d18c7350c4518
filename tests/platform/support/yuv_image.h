/*
 * Builds YUV 4:2:0 test pictures with known content, either four flat quadrants from RGB colours
 * or a moving gradient with a box, and provides the measures a test uses to judge a decode: PSNR
 * of a plane and per-channel RGB closeness. YuvImage holds three unpadded planes with chroma
 * rounded up to half size, and packed() concatenates them; toFullRange() rescales a video-range
 * image's levels, and rgbToYuv() is shared by quadrants() for both luma and chroma.
 */
#pragma once

// Synthetic YUV 4:2:0 pictures with known content, and their comparison.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace ovtest {

struct Rgb8 {
    int r;
    int g;
    int b;
};

struct YuvImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> y, u, v;

    // Odd sizes round up, so a 5x3 picture has 3x2 chroma planes.
    int chromaWidth() const { return (width + 1) / 2; }
    int chromaHeight() const { return (height + 1) / 2; }

    YuvImage(int w, int h)
        : width(w),
          height(h),
          y(static_cast<size_t>(w) * h),
          u(static_cast<size_t>((w + 1) / 2) * ((h + 1) / 2)),
          v(u.size()) {}

    // Y, then U, then V, no row padding
    std::vector<std::uint8_t> packed() const {
        // The size is w*h plus two chroma planes; for 320x240 that is 76800 + 2*19200 = 115200
        // bytes.
        std::vector<std::uint8_t> out(y);
        out.insert(out.end(), u.begin(), u.end());
        out.insert(out.end(), v.begin(), v.end());
        return out;
    }
};

// BT.601 limited range, what an H.264 stream and swscale assume by default.
inline void rgbToYuv(Rgb8 c, std::uint8_t* y, std::uint8_t* u, std::uint8_t* v) {
    // Rounds first, then clamps to 0-255. White (255,255,255) gives Y = 16 + 219.859*255/256 =
    // 235, and U = V = 128 because the chroma weights sum to zero.
    auto clip = [](double x) { return static_cast<std::uint8_t>(std::clamp(std::lround(x), 0L, 255L)); };
    *y = clip(16 + (65.738 * c.r + 129.057 * c.g + 25.064 * c.b) / 256);
    *u = clip(128 + (-37.945 * c.r - 74.494 * c.g + 112.439 * c.b) / 256);
    *v = clip(128 + (112.439 * c.r - 94.154 * c.g - 18.285 * c.b) / 256);
}

// A video-range picture as JFIF holds it: levels stretched to 0-255.
inline YuvImage toFullRange(const YuvImage& img) {
    YuvImage out = img;
    auto stretch = [](std::vector<std::uint8_t>& plane, double zero, double scale, double offset) {
        for (std::uint8_t& v : plane) {
            v = static_cast<std::uint8_t>(std::clamp(std::lround(offset + (v - zero) * 255 / scale), 0L, 255L));
        }
    };
    // Luma maps 16 to 0 and 235 to 255; for example, 126 becomes 110*255/219 = 128.08, which
    // rounds to 128. Chroma keeps 128 fixed and scales the distance from it by 255/224, with the
    // clamp catching results past 255.
    stretch(out.y, 16, 219, 0);
    stretch(out.u, 128, 224, 128);
    stretch(out.v, 128, 224, 128);
    return out;
}

// Four flat quadrants: top-left, top-right, bottom-left, bottom-right.
inline YuvImage quadrants(int w, int h, const Rgb8 colours[4]) {
    YuvImage img(w, h);
    // Gives quadrant indices 0 to 3 in reading order. Chroma calls this with halved sizes, so for
    // w=640 the luma edge at 320 and the chroma edge at 160 fall in the same place.
    auto quadrant = [&](int x, int y, int qw, int qh) { return (y >= qh ? 2 : 0) + (x >= qw ? 1 : 0); };
    for (int row = 0; row < h; ++row) {
        for (int col = 0; col < w; ++col) {
            // The luma loop throws away U and V, and the chroma loop throws away Y. Each chroma
            // sample therefore takes the colour at its own position instead of an average over its
            // 2x2 block.
            std::uint8_t u;
            std::uint8_t v;
            rgbToYuv(colours[quadrant(col, row, w / 2, h / 2)], &img.y[static_cast<size_t>(row) * w + col], &u, &v);
        }
    }
    for (int row = 0; row < img.chromaHeight(); ++row) {
        for (int col = 0; col < img.chromaWidth(); ++col) {
            std::uint8_t y;
            rgbToYuv(colours[quadrant(col, row, img.chromaWidth() / 2, img.chromaHeight() / 2)], &y,
                     &img.u[static_cast<size_t>(row) * img.chromaWidth() + col],
                     &img.v[static_cast<size_t>(row) * img.chromaWidth() + col]);
        }
    }
    return img;
}

// Smooth gradients with a box that moves with t: something an encoder must
// work at, but which stays well above 35 dB at ordinary settings.
inline YuvImage movingPattern(int w, int h, int t) {
    YuvImage img(w, h);
    // The box is w/5 by h/5 and moves 7 columns right and 3 rows down per t, wrapping within the
    // room left. max(1, ...) avoids a modulo by zero for tiny sizes. For 320x240 at t=10 the box
    // is at (70, 30).
    const int boxX = (t * 7) % std::max(1, w - w / 5);
    const int boxY = (t * 3) % std::max(1, h - h / 5);
    for (int row = 0; row < h; ++row) {
        for (int col = 0; col < w; ++col) {
            // The modulo keeps the value in 16-234. Inside the box, luma becomes 235 - value/4,
            // which is 177-231.
            int value = 16 + (col * 160 / std::max(1, w - 1) + row * 60 / std::max(1, h - 1) + t) % 220;
            const bool inBox = col >= boxX && col < boxX + w / 5 && row >= boxY && row < boxY + h / 5;
            img.y[static_cast<size_t>(row) * w + col] = static_cast<std::uint8_t>(inBox ? 235 - value / 4 : value);
        }
    }
    for (int row = 0; row < img.chromaHeight(); ++row) {
        for (int col = 0; col < img.chromaWidth(); ++col) {
            // U rises from 64 at the top and V falls from 192 at the left. Both stay within
            // 64-192.
            img.u[static_cast<size_t>(row) * img.chromaWidth() + col] =
                static_cast<std::uint8_t>(64 + (row * 128 / std::max(1, img.chromaHeight())));
            img.v[static_cast<size_t>(row) * img.chromaWidth() + col] =
                static_cast<std::uint8_t>(192 - (col * 128 / std::max(1, img.chromaWidth())));
        }
    }
    return img;
}

// The strides allow padded planes such as a decoder's linesize. Identical planes return a capped
// 99 dB, and an error of 1 everywhere gives an MSE of 1 and about 48.1 dB.
inline double psnr(const std::uint8_t* a, int strideA, const std::uint8_t* b, int strideB, int w, int h) {
    double sum = 0;
    for (int row = 0; row < h; ++row) {
        for (int col = 0; col < w; ++col) {
            const double d =
                double(a[static_cast<size_t>(row) * strideA + col]) - b[static_cast<size_t>(row) * strideB + col];
            sum += d * d;
        }
    }
    const double mse = sum / (double(w) * h);
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// The tolerance is inclusive and applies to each channel separately.
inline bool near(Rgb8 expected, int r, int g, int b, int tolerance) {
    return std::abs(expected.r - r) <= tolerance && std::abs(expected.g - g) <= tolerance &&
           std::abs(expected.b - b) <= tolerance;
}

}  // namespace ovtest
