/*
 * Reads the luma picture size from an H.265 SPS NAL unit. It strips emulation prevention bytes
 * from at most kH265SpsLook payload bytes, then walks the fields before the width with BitReader.
 * The reader's sticky failure turns a cut-short SPS into false, and zero sizes or sizes above 16
 * bits are refused too.
 */
#include <algorithm>

#include "bit_reader.h"
#include "sps_reader.h"

namespace psmux {

bool readH265SpsSize(const uint8_t* nal, size_t length, SpsSize* size) {
    // the payload after the NAL header without its emulation prevention bytes
    uint8_t rbsp[kH265SpsLook];
    size_t count = 0;
    int zeros = 0;
    // Starting at index 2 skips the two-byte NAL header. Fields beyond the copied prefix make the
    // bit reader fail.
    for (size_t i = 2; i < length && count < sizeof rbsp; ++i) {
        // 00 00 03 01 becomes 00 00 01. Since zeros restarts after a drop, 00 00 03 00 00 03 loses
        // both 03 bytes.
        if (zeros >= 2 && nal[i] == 0x03) {
            zeros = 0;
            continue;
        }
        zeros = nal[i] == 0 ? zeros + 1 : 0;
        rbsp[count++] = nal[i];
    }
    BitReader in(rbsp, count);
    in.skip(4);              // sps_video_parameter_set_id
    uint32_t subLayers = 0;  // sps_max_sub_layers_minus1
    // Three bits give 0 to 7, so the eight-entry flag arrays below are never overrun.
    for (int i = 0; i < 3; ++i) {
        subLayers = subLayers << 1 | in.bit();
    }
    in.skip(1);  // sps_temporal_id_nesting_flag
    // profile_tier_level: the general profile (88 bits) and level (8 bits)
    in.skip(96);
    bool profilePresent[8] = {};
    bool levelPresent[8] = {};
    for (uint32_t i = 0; i < subLayers; ++i) {
        profilePresent[i] = in.bit() != 0;
        levelPresent[i] = in.bit() != 0;
    }
    if (subLayers > 0) {
        // The flag pairs are padded out to eight; for 2 sub-layers that is 2 × 6 = 12 bits.
        in.skip(2 * (8 - subLayers));  // reserved_zero_2bits
    }
    for (uint32_t i = 0; i < subLayers; ++i) {
        in.skip(profilePresent[i] ? 88 : 0);
        in.skip(levelPresent[i] ? 8 : 0);
    }
    in.ue();             // sps_seq_parameter_set_id
    // A chroma_format_idc of 3 is followed by a one-bit flag before the width.
    if (in.ue() == 3) {  // chroma_format_idc
        in.skip(1);      // separate_colour_plane_flag
    }
    const uint64_t width = in.ue();   // pic_width_in_luma_samples
    const uint64_t height = in.ue();  // pic_height_in_luma_samples
    // A failure anywhere ends here, including an Exp-Golomb run of more than 32 zeros.
    if (in.failed() || width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF) {
        return false;
    }
    size->width = uint32_t(width);
    size->height = uint32_t(height);
    return true;
}

}  // namespace psmux
