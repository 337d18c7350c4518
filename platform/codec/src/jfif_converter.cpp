#include "jfif_converter.h"

#include <algorithm>
#include <cmath>

#include "frame_colour.h"

namespace AVC {
namespace {

constexpr double kOne = 65536.0;  // 16.16 fixed point
constexpr double kJfifKr = 0.299;
constexpr double kJfifKb = 0.114;

uint8_t clampByte(long v) {
    return static_cast<uint8_t>(std::clamp(v, 0L, 255L));
}

uint8_t fromFixed(int32_t v) {
    // arithmetic shift of a negative sum rounds down, and the clamp makes it 0
    return static_cast<uint8_t>(std::clamp(v >> 16, 0, 255));
}

// E'Y, E'Pb, E'Pr of one matrix to those of the JFIF matrix. Both keep grey
// on the luma axis, so chroma out depends on chroma in alone.
struct MatrixMix {
    double yFromPb, yFromPr;
    double pbFromPb, pbFromPr;
    double prFromPb, prFromPr;
};

MatrixMix mixToJfif(double kr, double kb) {
    auto toJfif = [&](double y, double pb, double pr, double out[3]) {
        const double r = y + 2 * (1 - kr) * pr;
        const double b = y + 2 * (1 - kb) * pb;
        const double g = (y - kr * r - kb * b) / (1 - kr - kb);
        const double y2 = kJfifKr * r + (1 - kJfifKr - kJfifKb) * g + kJfifKb * b;
        out[0] = y2;
        out[1] = (b - y2) / (2 * (1 - kJfifKb));
        out[2] = (r - y2) / (2 * (1 - kJfifKr));
    };
    double pb[3];
    double pr[3];
    toJfif(0, 1, 0, pb);
    toJfif(0, 0, 1, pr);
    return MatrixMix{pb[0], pr[0], pb[1], pr[1], pb[2], pr[2]};
}

}  // namespace

void JfifConverter::prepare(bool fullRange, int32_t matrix) {
    if (prepared_ && fullRange == fullRange_ && matrix == matrix_) {
        return;
    }
    prepared_ = true;
    fullRange_ = fullRange;
    matrix_ = matrix;
    const double lumaZero = fullRange ? 0 : 16;
    const double lumaScale = fullRange ? 255 : 219;
    const double chromaScale = fullRange ? 255 : 224;
    for (int v = 0; v < 256; ++v) {
        lumaLevels_[v] = clampByte(std::lround((v - lumaZero) * 255 / lumaScale));
        chromaLevels_[v] = clampByte(std::lround(128 + (v - 128) * 255 / chromaScale));
    }
    double kr;
    double kb;
    matrixWeights(matrix, &kr, &kb);
    sameMatrix_ = kr == kJfifKr && kb == kJfifKb;
    const MatrixMix mix = mixToJfif(kr, kb);
    for (int v = 0; v < 256; ++v) {
        const double luma = (v - lumaZero) / lumaScale;
        const double chroma = (v - 128) / chromaScale;
        yFromY_[v] = static_cast<int32_t>(std::lround(kOne * (255 * luma + 0.5)));
        yFromCb_[v] = static_cast<int32_t>(std::lround(kOne * 255 * mix.yFromPb * chroma));
        yFromCr_[v] = static_cast<int32_t>(std::lround(kOne * 255 * mix.yFromPr * chroma));
        cbFromCb_[v] = static_cast<int32_t>(std::lround(kOne * (128.5 + 255 * mix.pbFromPb * chroma)));
        cbFromCr_[v] = static_cast<int32_t>(std::lround(kOne * 255 * mix.pbFromPr * chroma));
        crFromCb_[v] = static_cast<int32_t>(std::lround(kOne * 255 * mix.prFromPb * chroma));
        crFromCr_[v] = static_cast<int32_t>(std::lround(kOne * (128.5 + 255 * mix.prFromPr * chroma)));
    }
}

Yuv420Planes JfifConverter::convert(const Yuv420Planes& source, int width, int height, const ColourInfo& colour) {
    const bool fullRange = IsFullRange(colour);
    prepare(fullRange, ViewedMatrix(colour));
    // TurboJPEG reads whole 2x2 blocks of luma, so an odd side would read a
    // row or column past the picture: such pictures are always copied
    const bool even = (width % 2) == 0 && (height % 2) == 0;
    if (fullRange && sameMatrix_ && even) {
        return source;
    }
    const int lumaWidth = (width + 1) & ~1;
    const int lumaHeight = (height + 1) & ~1;
    const int chromaWidth = lumaWidth / 2;
    const int chromaHeight = lumaHeight / 2;
    const size_t lumaSize = static_cast<size_t>(lumaWidth) * lumaHeight;
    const size_t chromaSize = static_cast<size_t>(chromaWidth) * chromaHeight;
    buffer_.resize(lumaSize + 2 * chromaSize);
    Yuv420Planes target{{buffer_.data(), buffer_.data() + lumaSize, buffer_.data() + lumaSize + chromaSize},
                        {lumaWidth, chromaWidth, chromaWidth}};
    if (sameMatrix_) {
        mapLevels(source, width, height, target);
    } else {
        mixMatrix(source, width, height, target);
    }
    return target;
}

void JfifConverter::mapLevels(const Yuv420Planes& source, int width, int height, const Yuv420Planes& target) const {
    auto mapPlane = [](const uint8_t* in, int inStride, uint8_t* out, int outStride, int w, int h,
                       const uint8_t table[256]) {
        for (int row = 0; row < h; ++row) {
            const uint8_t* s = in + static_cast<ptrdiff_t>(row) * inStride;
            uint8_t* d = out + static_cast<ptrdiff_t>(row) * outStride;
            for (int col = 0; col < w; ++col) {
                d[col] = table[s[col]];
            }
        }
    };
    const int chromaWidth = (width + 1) / 2;
    const int chromaHeight = (height + 1) / 2;
    uint8_t* out[3] = {const_cast<uint8_t*>(target.data[0]), const_cast<uint8_t*>(target.data[1]),
                       const_cast<uint8_t*>(target.data[2])};
    mapPlane(source.data[0], source.stride[0], out[0], target.stride[0], width, height, lumaLevels_);
    for (int i = 1; i < 3; ++i) {
        mapPlane(source.data[i], source.stride[i], out[i], target.stride[i], chromaWidth, chromaHeight, chromaLevels_);
    }
    // an odd last column and row repeated to fill the last block
    if (width % 2) {
        for (int row = 0; row < height; ++row) {
            uint8_t* d = out[0] + static_cast<ptrdiff_t>(row) * target.stride[0];
            d[width] = d[width - 1];
        }
    }
    if (height % 2) {
        std::copy_n(out[0] + static_cast<ptrdiff_t>(height - 1) * target.stride[0], target.stride[0],
                    out[0] + static_cast<ptrdiff_t>(height) * target.stride[0]);
    }
}

void JfifConverter::mixMatrix(const Yuv420Planes& source, int width, int height, const Yuv420Planes& target) const {
    const int chromaWidth = (width + 1) / 2;
    const int chromaHeight = (height + 1) / 2;
    uint8_t* outY = const_cast<uint8_t*>(target.data[0]);
    uint8_t* outU = const_cast<uint8_t*>(target.data[1]);
    uint8_t* outV = const_cast<uint8_t*>(target.data[2]);
    for (int cy = 0; cy < chromaHeight; ++cy) {
        const uint8_t* u = source.data[1] + static_cast<ptrdiff_t>(cy) * source.stride[1];
        const uint8_t* v = source.data[2] + static_cast<ptrdiff_t>(cy) * source.stride[2];
        uint8_t* du = outU + static_cast<ptrdiff_t>(cy) * target.stride[1];
        uint8_t* dv = outV + static_cast<ptrdiff_t>(cy) * target.stride[2];
        // an odd last row or column is repeated to fill the last block
        const uint8_t* y[2];
        uint8_t* dy[2];
        for (int r = 0; r < 2; ++r) {
            y[r] = source.data[0] + static_cast<ptrdiff_t>(std::min(2 * cy + r, height - 1)) * source.stride[0];
            dy[r] = outY + static_cast<ptrdiff_t>(2 * cy + r) * target.stride[0];
        }
        for (int cx = 0; cx < chromaWidth; ++cx) {
            const uint8_t cb = u[cx];
            const uint8_t cr = v[cx];
            du[cx] = fromFixed(cbFromCb_[cb] + cbFromCr_[cr]);
            dv[cx] = fromFixed(crFromCb_[cb] + crFromCr_[cr]);
            const int32_t lumaShift = yFromCb_[cb] + yFromCr_[cr];
            const int x0 = 2 * cx;
            const int x1 = std::min(x0 + 1, width - 1);
            for (int r = 0; r < 2; ++r) {
                dy[r][x0] = fromFixed(yFromY_[y[r][x0]] + lumaShift);
                dy[r][x0 + 1] = fromFixed(yFromY_[y[r][x1]] + lumaShift);
            }
        }
    }
}

}  // namespace AVC
