// What the H.264 channel hands on of the blocks the client library delivers.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "kel_sdk_chan.h"

namespace {

RealData block(int32_t streamType, const std::vector<uint8_t>& bytes, int64_t pts, void* user) {
    return RealData{7, streamType, bytes.data(), int32_t(bytes.size()), pts, user};
}

TEST(KelSdkChan, OnlyH264BlocksReachTheFrameCallbackAsTheyCame) {
    // never started, so releasing it asks nothing of the server
    sms::KelSdkChan chan("cam1", 0, boost::shared_ptr<sms::LoginHD>());
    std::vector<OV::StreamFrame> frames;
    std::vector<std::vector<uint8_t>> data;
    ASSERT_EQ(0, chan.SetCallback(
                     [&](OV::StreamFrame* f) {
                         frames.push_back(*f);
                         data.emplace_back(f->data, f->data + f->size);
                     },
                     OV::FrameCallback()));

    const std::vector<uint8_t> h264 = {0, 0, 0, 1, 0x65, 1, 2, 3};
    const std::vector<uint8_t> vendor = {'I', 'M', 'K', 'H', 9, 9};
    const struct {
        int32_t streamType;
        bool delivered;
    } cases[] = {{1, false}, {0, true}, {2, false}, {3, false}, {-1, false}, {0, true}};
    int64_t pts = 1000;
    for (const auto& c : cases) {
        RealData d = block(c.streamType, c.streamType == 0 ? h264 : vendor, pts, &chan);
        sms::KelSdkChan::OnData(&d);
        pts += 40;
    }
    ASSERT_EQ(2u, frames.size());
    EXPECT_EQ(h264, data[0]);
    EXPECT_EQ(h264, data[1]);
    EXPECT_EQ(1040, frames[0].time);  // the server's time stamp unchanged
    EXPECT_EQ(1200, frames[1].time);
    for (const OV::StreamFrame& f : frames) {
        EXPECT_EQ(OV::FRAME_H264, f.kind);
        EXPECT_EQ(int32_t(h264.size()), f.size);
        EXPECT_EQ(0, f.key);
        EXPECT_EQ(0, f.streamType);
        EXPECT_EQ(0, f.reserved1);
        EXPECT_EQ(0, f.reserved2);
    }
}

TEST(KelSdkChan, ABlockBeforeSetCallbackOrAThrowingCallbackStaysInside) {
    sms::KelSdkChan chan("cam1", 1, boost::shared_ptr<sms::LoginHD>());
    const std::vector<uint8_t> h264 = {0, 0, 0, 1, 0x41, 5};
    RealData d = block(0, h264, 0, &chan);
    sms::KelSdkChan::OnData(&d);  // lost, not thrown into the library's thread
    chan.SetCallback([](OV::StreamFrame*) { throw 1; }, OV::FrameCallback());
    sms::KelSdkChan::OnData(&d);
    RealData noUser = block(0, h264, 0, nullptr);
    sms::KelSdkChan::OnData(&noUser);
    sms::KelSdkChan::OnData(nullptr);
    EXPECT_EQ(0, chan.MakeKeyFrame());
}

}  // namespace
