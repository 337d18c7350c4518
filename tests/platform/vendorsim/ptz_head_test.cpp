// The simulated head moved by handing it the time, so that every position is
// exact.
#include <ov/vendorsim/ptz_head.h>

#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using vendorsim::HeadMotion;
using vendorsim::HeadPosition;
using vendorsim::PtzHead;

namespace {

// A fixed origin instead of Clock::now(), so every position below depends only on the times passed
// in.
const PtzHead::Clock::time_point t0 = PtzHead::Clock::time_point() + std::chrono::hours(1);

// Turns fractional seconds into the clock's duration with duration_cast, so at(0.5) is half a
// second after t0.
PtzHead::Clock::time_point at(double seconds) {
    return t0 + std::chrono::duration_cast<PtzHead::Clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

// Speed s moves pan and tilt 5·s degrees a second and zoom 0.5·s a second, starting from zoom 1.
// The head moves for 2 s, so speed 3 gives pan 30, tilt 30 and zoom 4. Reading at 10 s shows that
// the position stays where it was stopped.
TEST(PtzHeadTest, EachSpeedMovesAtItsRateUntilStopped) {
    for (int speed = 1; speed <= 7; ++speed) {
        PtzHead head;
        head.start(HeadMotion{1, 1, 1}, speed, at(0));
        head.stop(at(2));
        const HeadPosition p = head.position(at(10));
        EXPECT_DOUBLE_EQ(2 * 5.0 * speed, p.pan) << speed;
        EXPECT_DOUBLE_EQ(2 * 5.0 * speed, p.tilt) << speed;
        EXPECT_DOUBLE_EQ(1 + 2 * 0.5 * speed, p.zoom) << speed;
        EXPECT_FALSE(head.moving());
    }
    // turnRate clamps speed into the range 1 to 7.
    EXPECT_EQ(PtzHead::turnRate(1), PtzHead::turnRate(0)) << "speeds below 1 move at 1";
    EXPECT_EQ(PtzHead::turnRate(7), PtzHead::turnRate(100)) << "speeds above 7 move at 7";
}

TEST(PtzHeadTest, PanWrapsTiltAndZoomStopAtTheirLimits) {
    PtzHead head;
    // 35 degrees a second for 4 s is 140 degrees of pan to the left of 0, which wraps to 220. Tilt
    // and zoom stop at their minimums instead of wrapping.
    head.start(HeadMotion{-1, -1, -1}, 7, at(0));  // 35 degrees a second
    const HeadPosition p = head.position(at(4));
    EXPECT_DOUBLE_EQ(360 - 140, p.pan);
    EXPECT_DOUBLE_EQ(PtzHead::kMinTilt, p.tilt);
    EXPECT_DOUBLE_EQ(PtzHead::kMinZoom, p.zoom);
    // Runs for 996 s from the clamped position: tilt and zoom reach their maximums, and pan stays
    // in [0, 360).
    head.start(HeadMotion{1, 1, 1}, 7, at(4));  // a new movement from where the head is
    const HeadPosition q = head.position(at(1000));
    EXPECT_DOUBLE_EQ(PtzHead::kMaxTilt, q.tilt);
    EXPECT_DOUBLE_EQ(PtzHead::kMaxZoom, q.zoom);
    EXPECT_GE(q.pan, 0);
    EXPECT_LT(q.pan, 360);
}

TEST(PtzHeadTest, PresetsKeepPositionsAndUnknownOnesAreRefused) {
    PtzHead head;
    // Speed 2 is 10 degrees a second, so the preset keeps pan 30 at 3 s while the head moves, and
    // stop at 5 s leaves pan at 50.
    head.start(HeadMotion{1, 0, 0}, 2, at(0));
    head.setPreset(1, at(3));  // pan 30, still moving
    head.stop(at(5));
    EXPECT_DOUBLE_EQ(50, head.position(at(5)).pan);
    // Reading 3 s after the call still gives 30, so the head is at rest at the preset.
    EXPECT_TRUE(head.gotoPreset(1, at(6)));
    EXPECT_DOUBLE_EQ(30, head.position(at(9)).pan) << "a preset call stops the movement there";
    // An unknown number is refused. A second clear of the same preset fails, and a cleared preset
    // can no longer be gone to.
    EXPECT_FALSE(head.gotoPreset(2, at(9)));
    EXPECT_TRUE(head.clearPreset(1));
    EXPECT_FALSE(head.clearPreset(1));
    EXPECT_FALSE(head.gotoPreset(1, at(9)));
}

// The threads interleave and hand in times out of order, so no exact value can be predicted. The
// test checks only that pan stays within [0, 360).
TEST(PtzHeadTest, ThreadsSteeringAndReadingOneHead) {
    PtzHead head;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&head, t] {
            for (int i = 0; i < 200; ++i) {
                // Even threads pan right and odd threads pan left, with speed cycling from 1 to 7.
                head.start(HeadMotion{t % 2 == 0 ? 1 : -1, 0, 0}, 1 + i % 7, at(i));
                (void)head.position(at(i + 0.5));
                head.setPreset(1 + t, at(i));
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    const HeadPosition p = head.position(at(300));
    EXPECT_GE(p.pan, 0);
    EXPECT_LT(p.pan, 360);
}
