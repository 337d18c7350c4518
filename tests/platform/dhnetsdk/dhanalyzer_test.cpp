/*
 * Tests the stream analyzer's C interface. ANALYZER_Create gives a handle, ANALYZER_Feed appends
 * stream bytes, ANALYZER_NextFrame hands out complete frames until it returns nonzero, and
 * ANALYZER_Destroy frees the handle. The test frames are built with dhav::AppendFrame. The checks
 * cover the frame fields, the byte layout of SaFrameInfo, and the refusal of bad arguments and of
 * feeding without bound.
 */
#include <dhanalyzer/stream_analyzer.h>

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include <dhav/dhav_frame.h>

namespace {

TEST(DhanalyzerTest, HandsOutEveryFrameWithTheFieldsThePlugInReads) {
    std::vector<uint8_t> stream;
    const uint8_t payload[] = {0, 0, 0, 1, 0x65, 0x88, 0x84};
    // Three frames: a video key frame, an audio frame and a video frame, with payloads of 7, 6 and
    // 5 bytes.
    for (uint32_t i = 0; i < 3; ++i) {
        dhav::FrameHeader h;
        h.type = i == 1 ? dhav::kAudioFrame : dhav::kVideoFrame;
        h.subType = i == 0 ? dhav::kKeyFrame : dhav::kOtherFrame;
        h.seconds = 4294967000u + i;  // far above what 32-bit milliseconds hold
        h.millis = uint16_t(i * 40);
        h.sequence = i;
        ASSERT_TRUE(dhav::AppendFrame(stream, h, payload, sizeof payload - i));
    }
    SaHandle a = nullptr;
    ASSERT_EQ(0, ANALYZER_Create(0, &a));
    // cut inside the second header: the first frame comes out at once, the
    // others once their bytes are there
    ASSERT_EQ(0, ANALYZER_Feed(a, stream.data(), 40));
    SaFrameInfo f;
    std::vector<SaFrameInfo> got;
    // NextFrame returns 0 only while a whole frame is ready.
    while (ANALYZER_NextFrame(a, &f) == 0) {
        got.push_back(f);
    }
    ASSERT_EQ(1u, got.size());
    // The rest of the stream completes frames two and three.
    ASSERT_EQ(0, ANALYZER_Feed(a, stream.data() + 40, uint32_t(stream.size() - 40)));
    while (ANALYZER_NextFrame(a, &f) == 0) {
        got.push_back(f);
        // the data stays valid until the next call on the handle
        EXPECT_EQ(0, std::memcmp(payload, f.data, std::size_t(f.length)));
    }
    ASSERT_EQ(3u, got.size());
    const int32_t types[] = {SA_FRAME_VIDEO, SA_FRAME_AUDIO, SA_FRAME_VIDEO};
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(types[i], got[i].frameType);
        EXPECT_EQ(i == 0 ? SA_SUBTYPE_KEY : SA_SUBTYPE_OTHER, got[i].frameSubType);
        EXPECT_EQ(int32_t(sizeof payload - i), got[i].length);
        // Seconds beyond the 32-bit millisecond range come back unchanged in timeStamp.
        EXPECT_EQ(4294967000u + i, got[i].timeStamp);
        EXPECT_EQ(i * 40, got[i].milliseconds);
        EXPECT_EQ(i, got[i].sequence);
    }
    EXPECT_EQ(0, ANALYZER_Destroy(a));
}

TEST(DhanalyzerTest, RecordOffsetsAsDocumented) {
    SaFrameInfo f;
    // Zeroing the record makes every byte that is not set below 0.
    std::memset(&f, 0, sizeof f);
    f.frameType = 1;
    f.frameSubType = 2;
    f.length = 3;
    f.timeStamp = 4;
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&f);
    int32_t v = 0;
    // frameType must sit at byte 0, frameSubType at 4, length at 28 and timeStamp at 64. memcpy
    // reads each one without needing alignment.
    for (const auto& at : {std::make_pair(0, 1), std::make_pair(4, 2), std::make_pair(28, 3), std::make_pair(64, 4)}) {
        std::memcpy(&v, raw + at.first, 4);
        EXPECT_EQ(at.second, v) << "offset " << at.first;
    }
    EXPECT_EQ(92u, sizeof f);
}

TEST(DhanalyzerTest, RefusesBadArgumentsAndUnboundedFeeding) {
    SaHandle a = nullptr;
    // A first argument of 1 is refused, and so is a null handle pointer.
    EXPECT_EQ(-1, ANALYZER_Create(1, &a));
    EXPECT_EQ(-1, ANALYZER_Create(0, nullptr));
    ASSERT_EQ(0, ANALYZER_Create(0, &a));
    SaFrameInfo f;
    // Nothing has been fed yet, so there is no frame.
    EXPECT_EQ(-1, ANALYZER_NextFrame(a, &f));
    EXPECT_EQ(-1, ANALYZER_Feed(a, nullptr, 4));
    // a caller that never takes frames is stopped at the bound
    std::vector<uint8_t> block(1 << 20, 0);
    int fed = 0;
    // Feeds 1 MiB of zeros at a time and stops at the first refusal, or after 100 blocks.
    while (ANALYZER_Feed(a, block.data(), uint32_t(block.size())) == 0 && fed < 100) {
        ++fed;
    }
    // The refusal must come before 100 MiB has been fed.
    EXPECT_LT(fed, 100);
    EXPECT_EQ(0, ANALYZER_Destroy(a));
    // Destroying a null handle is refused.
    EXPECT_EQ(-1, ANALYZER_Destroy(nullptr));
}

}  // namespace
