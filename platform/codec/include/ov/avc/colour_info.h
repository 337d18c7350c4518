#pragma once

#include <cstdint>

#include <ov/avc/avc_api.h>

namespace AVC {

// Range of a picture's samples; the values are FFmpeg's AVColorRange.
enum ColourRange : int32_t {
    COLOUR_RANGE_UNSPECIFIED = 0,  // read as video range, as every decoder does
    COLOUR_RANGE_VIDEO = 1,        // Y 16-235, Cb and Cr 16-240
    COLOUR_RANGE_FULL = 2,         // 0-255, what JFIF and full-range cameras use
};

// Matrix codes of ITU-T H.273 (an H.264 VUI's matrix_coefficients and FFmpeg's
// AVColorSpace alike); only the ones this library names.
enum ColourMatrix : int32_t {
    COLOUR_MATRIX_BT709 = 1,
    COLOUR_MATRIX_UNSPECIFIED = 2,
    COLOUR_MATRIX_BT470BG = 5,    // BT.601 (625 lines); the JFIF matrix
    COLOUR_MATRIX_SMPTE170M = 6,  // BT.601 (525 lines), the same numbers
};

// How a picture's samples turn into colours. matrix, primaries and transfer
// are H.273 codes, so they pass unchanged between an H.264 stream, FFmpeg and
// this struct. Zero in any field (what a value-initialised DecFrame holds)
// means unspecified, like 2.
struct ColourInfo {
    int32_t range;      // ColourRange
    int32_t matrix;     // matrix_coefficients
    int32_t primaries;  // colour_primaries
    int32_t transfer;   // transfer_characteristics
};

// The matrix a viewer applies: the one the picture names, else BT.601 at any
// size, which is what FFmpeg's swscale (and so ffmpeg and ffplay) takes for an
// unspecified matrix. One of the H.273 codes 1, 4, 5, 6, 7, 9, 10.
AVC_API int32_t ViewedMatrix(const ColourInfo& colour);

// True when the samples span 0-255; unspecified is video range.
inline bool IsFullRange(const ColourInfo& colour) {
    return colour.range == COLOUR_RANGE_FULL;
}

}  // namespace AVC
