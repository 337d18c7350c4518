/*
 * Checks that HoldsKeyPicture and H264Data agree on which H.264 buffers hold a key picture, and
 * that H264Data keeps every byte it was given.
 */
#include "h264_data.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(H264DataTest, KeyPicturesAreThoseWithAnSpsOrAnIdrSlice) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool key;
    };
    // The unit type is the low five bits of the byte after a start code: 0x67 & 0x1f = 7 (SPS),
    // 0x65 gives 5 (IDR), 0x41 gives 1 (non-IDR slice), 0x06 gives 6 and 0x09 gives 9.
    const Case cases[] = {
        {"sps pps idr", {0, 0, 0, 1, 0x67, 0x42, 0, 0, 0, 1, 0x68, 0xce, 0, 0, 0, 1, 0x65, 0x88}, true},
        {"idr alone, three-byte code", {0, 0, 1, 0x65, 0x88, 0x84}, true},
        {"p slice", {0, 0, 0, 1, 0x41, 0x9a, 0x02}, false},
        {"sei then p slice", {0, 0, 0, 1, 0x06, 0x05, 0, 0, 0, 1, 0x41, 0x9a}, false},
        {"delimiter then idr", {0, 0, 0, 1, 0x09, 0x10, 0, 0, 0, 1, 0x65, 0x88}, true},
        // a slice ends the search: what follows it is not read
        {"p slice then sps", {0, 0, 0, 1, 0x41, 0x9a, 0, 0, 0, 1, 0x67, 0x42}, false},
        {"no start code", {0x65, 0x88, 0x84}, false},
        {"empty", {}, false},
    };
    for (const Case& c : cases) {
        const int32_t size = static_cast<int32_t>(c.bytes.size());
        EXPECT_EQ(local::HoldsKeyPicture(c.bytes.data(), size), c.key) << c.name;
        local::H264Data copy(c.bytes.data(), size);
        EXPECT_EQ(copy.key(), c.key) << c.name;
        // The whole buffer must come back unchanged, SEI and delimiter units included.
        EXPECT_EQ(std::vector<uint8_t>(copy.data(), copy.data() + copy.size()), c.bytes) << c.name;
    }
}

}  // namespace
