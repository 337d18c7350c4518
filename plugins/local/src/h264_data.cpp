/*
 * Copies one H.264 frame into owned storage and scans its start codes to mark it as a key frame
 * when an SPS or IDR slice comes before the first non-IDR slice.
 */
#include "h264_data.h"

#include <cstring>

namespace local {

H264Data::H264Data(const uint8_t* data, int32_t size)
    : bytes_(new uint8_t[size > 0 ? size : 1]), size_(size > 0 ? size : 0), key_(HoldsKeyPicture(data, size)) {
    if (size_ > 0) {
        std::memcpy(bytes_.get(), data, size_);
    }
}

bool HoldsKeyPicture(const uint8_t* data, int32_t size) {
    if (!data) {
        return false;
    }
    for (int32_t i = 0; i + 3 < size; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1) {
            continue;
        }
        const int type = data[i + 3] & 0x1f;
        if (type == 5 || type == 7) {
            return true;
        }
        if (type == 1) {
            return false;  // the picture itself: no need to read its slice data
        }
        // With the loop's ++i, the next scan starts at the NAL header byte (i + 3), past the start
        // code just matched.
        i += 2;
    }
    return false;
}

}  // namespace local
