#pragma once

#include <ov/avc/colour_info.h>

#include "av_handles.h"

namespace AVC {

// The colour description a decoded frame carries, as the stream or the
// container gave it.
ColourInfo frameColour(const AVFrame* frame);

// Luma weights Kr and Kb of a matrix as ViewedMatrix gives it.
void matrixWeights(int32_t viewedMatrix, double* kr, double* kb);

}  // namespace AVC
