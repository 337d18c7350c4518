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
// the capture as FFmpeg shows the stream. Video range alone costs a multiply
// and add per sample; another matrix adds a correction of luma from the
// chroma sample of its 2x2 block and a 2x2 mix of the chroma.
class JfifConverter {
public:
    // The source itself when it is JFIF already, else the converted picture
    // in this object's buffer, valid until the next call.
    Yuv420Planes convert(const Yuv420Planes& source, int width, int height, const ColourInfo& colour);

private:
    void prepare(bool fullRange, int32_t matrix);
    void mapLevels(const Yuv420Planes& source, int width, int height, const Yuv420Planes& target) const;
    void mixMatrix(const Yuv420Planes& source, int width, int height, const Yuv420Planes& target);

    bool prepared_ = false;
    bool fullRange_ = false;
    int32_t matrix_ = 0;
    bool sameMatrix_ = true;
    // Under another matrix, 16.16 fixed point: luma's correction from its
    // chroma sample (cb * yFromCb + cr * yFromCr + lumaOffset); Cb and Cr
    // mixed 2x2.
    int32_t lumaOffset_ = 0;
    int32_t yFromCb_ = 0, yFromCr_ = 0;
    int32_t cbFromCb_ = 0, cbFromCr_ = 0, cbOffset_ = 0;
    int32_t crFromCb_ = 0, crFromCr_ = 0, crOffset_ = 0;
    std::vector<int16_t> lumaShift_;  // per luma column of a row pair, in 1/64
    std::vector<uint8_t> buffer_;
};

}  // namespace AVC
