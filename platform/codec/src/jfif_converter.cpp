#include "jfif_converter.h"

#include <algorithm>
#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "frame_colour.h"

namespace AVC {
namespace {

constexpr double kOne = 65536.0;  // 16.16 fixed point
constexpr double kJfifKr = 0.299;
constexpr double kJfifKb = 0.114;

int32_t fixed(double v) {
    return static_cast<int32_t>(std::lround(v * kOne));
}

// 16.16 fixed point to a sample; written so that the loops around it vectorise
inline uint8_t toSample(int32_t v) {
    v >>= 16;  // arithmetic: a negative sum stays negative, then clamps to 0
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// One plane's levels: out = (in * gain - offset) / 64, gain in 2.14 fixed
// point, offset in 1/64 (rounding included), saturated to 0..255. Sixteen bit
// arithmetic, sixteen samples a step with SSE2: this is the whole cost of a
// video-range capture, so it must stay small next to the JPEG encoding.
struct LevelMap {
    uint16_t gain;
    int32_t offset;
};

LevelMap levelMap(double scale, double zero) {
    // the sample's value (in - zero) * scale, times 64, plus one half for rounding
    return LevelMap{static_cast<uint16_t>(std::lround(scale * 16384)),
                    static_cast<int32_t>(std::lround(zero * scale * 64)) - 32};
}

inline uint8_t mapSample(uint8_t in, LevelMap map) {
    const int32_t scaled = (int32_t{in} * 256 * map.gain) >> 16;
    return static_cast<uint8_t>(std::clamp((scaled - map.offset) >> 6, 0, 255));
}

void mapRow(const uint8_t* in, uint8_t* out, int n, LevelMap map) {
    int i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i gain = _mm_set1_epi16(static_cast<int16_t>(map.gain));
    const bool subtract = map.offset >= 0;
    const __m128i offset = _mm_set1_epi16(static_cast<int16_t>(subtract ? map.offset : -map.offset));
    auto half = [&](__m128i samples) {
        // (in << 8) * gain >> 16 = in * gain / 256: the value times 64
        __m128i v = _mm_mulhi_epu16(samples, gain);
        v = subtract ? _mm_subs_epu16(v, offset) : _mm_adds_epu16(v, offset);
        return _mm_srli_epi16(v, 6);
    };
    for (; i + 16 <= n; i += 16) {
        const __m128i samples = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i low = half(_mm_unpacklo_epi8(zero, samples));
        const __m128i high = half(_mm_unpackhi_epi8(zero, samples));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
    }
#endif
    for (; i < n; ++i) {
        out[i] = mapSample(in[i], map);
    }
}

// Luma under another matrix: out = (in * gain + shift) / 64, the shift per
// pixel (in 1/64, signed) carrying the zero, the rounding and the correction
// from the pixel's chroma sample. Sixteen samples a step with SSE2.
void shiftRow(const uint8_t* in, const int16_t* shift, uint8_t* out, int n, uint16_t gain) {
    int i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i gains = _mm_set1_epi16(static_cast<int16_t>(gain));
    for (; i + 16 <= n; i += 16) {
        const __m128i samples = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        // at most 255 * 1.17 * 64 before the shift: well inside signed 16 bits
        __m128i low = _mm_mulhi_epu16(_mm_unpacklo_epi8(zero, samples), gains);
        __m128i high = _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, samples), gains);
        low = _mm_srai_epi16(_mm_adds_epi16(low, _mm_loadu_si128(reinterpret_cast<const __m128i*>(shift + i))), 6);
        high =
            _mm_srai_epi16(_mm_adds_epi16(high, _mm_loadu_si128(reinterpret_cast<const __m128i*>(shift + i + 8))), 6);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
    }
#endif
    for (; i < n; ++i) {
        const int32_t scaled = (int32_t{in[i]} * 256 * gain) >> 16;
        out[i] = static_cast<uint8_t>(std::clamp((scaled + shift[i]) >> 6, 0, 255));
    }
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
    const double chromaScale = 255 / (fullRange ? 255.0 : 224.0);
    double kr;
    double kb;
    matrixWeights(matrix, &kr, &kb);
    sameMatrix_ = kr == kJfifKr && kb == kJfifKb;
    const MatrixMix mix = mixToJfif(kr, kb);
    // each term: sample * weight, less the weight's share at the neutral 128
    yFromCb_ = fixed(mix.yFromPb * chromaScale);
    yFromCr_ = fixed(mix.yFromPr * chromaScale);
    lumaOffset_ = -128 * (yFromCb_ + yFromCr_);
    cbFromCb_ = fixed(mix.pbFromPb * chromaScale);
    cbFromCr_ = fixed(mix.pbFromPr * chromaScale);
    cbOffset_ = fixed(128.5) - 128 * (cbFromCb_ + cbFromCr_);
    crFromCb_ = fixed(mix.prFromPb * chromaScale);
    crFromCr_ = fixed(mix.prFromPr * chromaScale);
    crOffset_ = fixed(128.5) - 128 * (crFromCb_ + crFromCr_);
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
    const int chromaWidth = (width + 1) / 2;
    const int chromaHeight = (height + 1) / 2;
    uint8_t* out[3] = {const_cast<uint8_t*>(target.data[0]), const_cast<uint8_t*>(target.data[1]),
                       const_cast<uint8_t*>(target.data[2])};
    const double lumaScale = 255 / (fullRange_ ? 255.0 : 219.0);
    const double chromaScale = 255 / (fullRange_ ? 255.0 : 224.0);
    const LevelMap luma = levelMap(lumaScale, fullRange_ ? 0 : 16);
    // chroma keeps 128: out = 128 + (in - 128) * scale = (in - zero) * scale
    const LevelMap chroma = levelMap(chromaScale, 128 - 128 / chromaScale);
    for (int row = 0; row < height; ++row) {
        mapRow(source.data[0] + static_cast<ptrdiff_t>(row) * source.stride[0],
               out[0] + static_cast<ptrdiff_t>(row) * target.stride[0], width, luma);
    }
    for (int i = 1; i < 3; ++i) {
        for (int row = 0; row < chromaHeight; ++row) {
            mapRow(source.data[i] + static_cast<ptrdiff_t>(row) * source.stride[i],
                   out[i] + static_cast<ptrdiff_t>(row) * target.stride[i], chromaWidth, chroma);
        }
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

void JfifConverter::mixMatrix(const Yuv420Planes& source, int width, int height, const Yuv420Planes& target) {
    const int chromaWidth = (width + 1) / 2;
    const int chromaHeight = (height + 1) / 2;
    const int lumaWidth = 2 * chromaWidth;
    lumaShift_.resize(static_cast<size_t>(lumaWidth));
    int16_t* shift = lumaShift_.data();
    const LevelMap luma = levelMap(255 / (fullRange_ ? 255.0 : 219.0), fullRange_ ? 0 : 16);
    uint8_t* outY = const_cast<uint8_t*>(target.data[0]);
    uint8_t* outU = const_cast<uint8_t*>(target.data[1]);
    uint8_t* outV = const_cast<uint8_t*>(target.data[2]);
    for (int cy = 0; cy < chromaHeight; ++cy) {
        const uint8_t* u = source.data[1] + static_cast<ptrdiff_t>(cy) * source.stride[1];
        const uint8_t* v = source.data[2] + static_cast<ptrdiff_t>(cy) * source.stride[2];
        uint8_t* du = outU + static_cast<ptrdiff_t>(cy) * target.stride[1];
        uint8_t* dv = outV + static_cast<ptrdiff_t>(cy) * target.stride[2];
        for (int cx = 0; cx < chromaWidth; ++cx) {
            const int32_t cb = u[cx];
            const int32_t cr = v[cx];
            du[cx] = toSample(cb * cbFromCb_ + cr * cbFromCr_ + cbOffset_);
            dv[cx] = toSample(cb * crFromCb_ + cr * crFromCr_ + crOffset_);
            // the chroma terms from 16.16 to 1/64, arithmetic shift rounding down
            const auto s = static_cast<int16_t>(((cb * yFromCb_ + cr * yFromCr_ + lumaOffset_) >> 10) - luma.offset);
            shift[2 * cx] = s;
            shift[2 * cx + 1] = s;
        }
        // an odd last row or column is repeated to fill the last block
        for (int r = 0; r < 2; ++r) {
            const uint8_t* y =
                source.data[0] + static_cast<ptrdiff_t>(std::min(2 * cy + r, height - 1)) * source.stride[0];
            uint8_t* dy = outY + static_cast<ptrdiff_t>(2 * cy + r) * target.stride[0];
            shiftRow(y, shift, dy, width, luma.gain);
            if (width % 2) {
                dy[width] = dy[width - 1];
            }
        }
    }
}

}  // namespace AVC
