#include <gtest/gtest.h>

#include <vector>

#include "rtp_frame_clock.h"

namespace {

// Feeds (has time, ms) pairs; -1 marks a frame without time, -2 a new
// stream, -3 a restart.
std::vector<int64_t> Times(const std::vector<int64_t>& input) {
    rtsp::RtpFrameClock clock;
    std::vector<int64_t> out;
    for (const int64_t in : input) {
        if (in == -2) {
            clock.NewStream();
        } else if (in == -3) {
            clock.Restart();
        } else {
            out.push_back(clock.Next(in != -1, in < 0 ? 0 : in));
        }
    }
    return out;
}

TEST(RtpFrameClockTest, TimesFollowTheCamerasClockFromZero) {
    // the first frame of a stream without a time is at the stream's beginning
    EXPECT_EQ((std::vector<int64_t>{0, 40, 80, 120}), Times({-1, 40, 80, 120}));
    // a stream that joins late: its first frame is 0 all the same
    EXPECT_EQ((std::vector<int64_t>{0, 33, 67, 100}), Times({5000, 5033, 5067, 5100}));
    // a new stream of another clock goes on by the last step
    EXPECT_EQ((std::vector<int64_t>{0, 33, 66, 99, 132}), Times({0, 33, 66, -2, 917, 950}));
    // a restart: 0 again, then the camera's steps
    EXPECT_EQ((std::vector<int64_t>{0, 40, 0, 40}), Times({0, 40, -3, 80, 120}));
}

}  // namespace
