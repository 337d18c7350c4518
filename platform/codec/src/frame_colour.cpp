#include "frame_colour.h"

namespace AVC {

int32_t ViewedMatrix(const ColourInfo& colour) {
    switch (colour.matrix) {
        case 1:  // BT.709
        case 4:  // FCC
        case 7:  // SMPTE 240M
        case 9:  // BT.2020 non-constant luminance
            return colour.matrix;
        case 10:  // BT.2020 constant luminance: swscale reads it as non-constant
            return 9;
        case 6:
            return COLOUR_MATRIX_SMPTE170M;
        default:
            // swscale's default, whatever the size: an untagged HD stream is
            // shown with BT.601 by ffmpeg and ffplay, so we do the same
            return COLOUR_MATRIX_BT470BG;
    }
}

void matrixWeights(int32_t viewedMatrix, double* kr, double* kb) {
    switch (viewedMatrix) {
        case 1:
            *kr = 0.2126;
            *kb = 0.0722;
            break;
        case 4:
            *kr = 0.30;
            *kb = 0.11;
            break;
        case 7:
            *kr = 0.212;
            *kb = 0.087;
            break;
        case 9:
            *kr = 0.2627;
            *kb = 0.0593;
            break;
        default:
            *kr = 0.299;
            *kb = 0.114;
            break;
    }
}

ColourInfo frameColour(const AVFrame* frame) {
    ColourInfo colour{};
    // yuvj formats say full range by themselves, whatever the tag
    const bool jpegFormat = frame->format == AV_PIX_FMT_YUVJ420P || frame->format == AV_PIX_FMT_YUVJ422P ||
                            frame->format == AV_PIX_FMT_YUVJ444P || frame->format == AV_PIX_FMT_YUVJ440P ||
                            frame->format == AV_PIX_FMT_YUVJ411P;
    colour.range = jpegFormat ? COLOUR_RANGE_FULL : static_cast<int32_t>(frame->color_range);
    colour.matrix = static_cast<int32_t>(frame->colorspace);
    colour.primaries = static_cast<int32_t>(frame->color_primaries);
    colour.transfer = static_cast<int32_t>(frame->color_trc);
    return colour;
}

}  // namespace AVC
