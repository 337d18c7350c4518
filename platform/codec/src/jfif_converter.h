#pragma once

#include <cstdint>
#include <vector>

#include <ov/avc/colour_info.h>

namespace AVC {

// YUV 4:2:0 planes with their strides; chroma planes are (width+1)/2 by
// (height+1)/2.
struct Yuv420Planes {
    const uint8_t* data[3];
    int stride[3];
};

// Brings YUV 4:2:0 pictures of any range and matrix to what a JPEG holds:
// full-range YCbCr with the BT.601 matrix (JFIF), so that every viewer shows
// the capture as FFmpeg shows the stream. Video range alone costs one table
// look-up per sample; another matrix adds a correction of luma from the
// chroma sample of its 2x2 block and a 2x2 mix of the chroma.
class JfifConverter {
public:
    // The source itself when it is JFIF already, else the converted picture
    // in this object's buffer, valid until the next call.
    Yuv420Planes convert(const Yuv420Planes& source, int width, int height, const ColourInfo& colour);

private:
    void prepare(bool fullRange, int32_t matrix);
    void mapLevels(const Yuv420Planes& source, int width, int height, const Yuv420Planes& target) const;
    void mixMatrix(const Yuv420Planes& source, int width, int height, const Yuv420Planes& target) const;

    bool prepared_ = false;
    bool fullRange_ = false;
    int32_t matrix_ = 0;
    bool sameMatrix_ = true;
    // levels only: sample in, sample out
    uint8_t lumaLevels_[256];
    uint8_t chromaLevels_[256];
    // matrix: 16.16 fixed-point terms, offsets and rounding folded in
    int32_t yFromY_[256];
    int32_t yFromCb_[256];
    int32_t yFromCr_[256];
    int32_t cbFromCb_[256];
    int32_t cbFromCr_[256];
    int32_t crFromCb_[256];
    int32_t crFromCr_[256];
    std::vector<uint8_t> buffer_;
};

}  // namespace AVC
