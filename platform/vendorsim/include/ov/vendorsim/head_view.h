#pragma once

#include <string>

#include "ptz_head.h"
#include "yuv_image.h"

namespace vendorsim {

// What a simulated camera looks at: a panorama whose width spans the whole
// turn of the head (pan 0 at its left edge, wrapping at 360) and whose height
// spans tilt from +90 at the top to -90 at the bottom.
class Panorama {
public:
    // The first picture of any image or video file FFmpeg reads; throws
    // std::runtime_error with a readable reason.
    static Panorama load(const std::string& path);
    // A scene of coloured bands and a degree grid, for cameras without a
    // picture of their own: every direction looks different.
    static Panorama generated(int width = 1440, int height = 720);
    explicit Panorama(YuvImage picture);

    const YuvImage& picture() const { return picture_; }

private:
    YuvImage picture_;
};

// Horizontal field of view at zoom 1, degrees; zoom z shows 1/z of it.
constexpr double kWideFieldOfView = 60;

// The view of a head at `position` as a picture of the given size: its centre
// where the head points, its width kWideFieldOfView / zoom degrees of the
// panorama and its height by the picture's aspect, held inside the panorama
// where the head looks further up or down than the panorama reaches.
void cutView(const Panorama& scene, const HeadPosition& position, YuvImage& view);

}  // namespace vendorsim
