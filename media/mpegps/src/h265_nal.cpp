#include <mpegps/h265_nal.h>

#include "start_code.h"

namespace mpegps {
namespace h265 {
namespace {

// Units that may only come before the pictures of an access unit, and so
// begin a new one when a picture went before them.
bool beginsAccessUnit(uint8_t type) {
    return (type >= kVps && type <= kEob) || type == kPrefixSei || (type >= 41 && type <= 44) ||
           (type >= 48 && type <= 55);
}

}  // namespace

bool IsKeyAccessUnit(const uint8_t* unit, std::size_t size) {
    for (std::size_t at = 0; size >= 5 && at <= size - 5;) {
        const std::size_t code = detail::findStartCode(unit, at, size - 4);
        if (code == detail::kNoStartCode) {
            break;
        }
        const uint8_t type = nalType(unit[code + 3]);
        if (type == kVps || type == kSps || isIrap(type)) {
            return true;
        }
        at = code + 3;
    }
    return false;
}

std::size_t AccessUnitCutter::find(const uint8_t* bytes, std::size_t size) {
    // a start code, the two-byte NAL header and the first byte of a slice
    // segment header: six bytes are needed to decide on a unit
    const std::size_t kLook = 6;
    while (size >= kLook && scanned_ <= size - kLook) {
        const std::size_t code = detail::findStartCode(bytes, scanned_, size - kLook + 1);
        if (code == detail::kNoStartCode) {
            scanned_ = size - kLook + 1;
            break;
        }
        scanned_ = code + 3;
        const uint8_t* nal = bytes + code + 3;
        const uint8_t layer = uint8_t(((nal[0] & 1) << 5) | (nal[1] >> 3));
        if (layer > 0) {
            continue;
        }
        const uint8_t type = nalType(nal[0]);
        bool boundary = false;
        if (beginsAccessUnit(type)) {
            boundary = sliceSeen_;
        } else if (isSlice(type) && (nal[2] & 0x80) != 0) {
            // first_slice_segment_in_pic_flag
            boundary = sliceSeen_;
            sliceSeen_ = true;
        }
        if (boundary) {
            return code;
        }
    }
    return kNoBoundary;
}

void AccessUnitCutter::next() {
    scanned_ = 0;
    sliceSeen_ = false;
}

void AccessUnitCutter::reset() {
    next();
}

void AccessUnitCutter::resync() {
    scanned_ = 0;
    sliceSeen_ = true;
}

}  // namespace h265
}  // namespace mpegps
