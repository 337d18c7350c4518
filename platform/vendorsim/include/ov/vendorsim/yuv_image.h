#pragma once

#include <cstdint>
#include <vector>

namespace vendorsim {

// A picture in YUV 4:2:0 planar form, video range, rows without padding;
// chroma planes are (width+1)/2 by (height+1)/2.
struct YuvImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> y;
    std::vector<uint8_t> u;
    std::vector<uint8_t> v;

    static YuvImage blank(int width, int height);
    int chromaWidth() const { return (width + 1) / 2; }
    int chromaHeight() const { return (height + 1) / 2; }
};

}  // namespace vendorsim
