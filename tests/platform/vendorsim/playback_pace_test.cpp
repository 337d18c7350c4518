// A playback's pace: when each recorder time is due at each speed, its
// limits, and its restart from the picture shown.
#include <ov/vendorsim/playback_pace.h>

#include <chrono>

#include <gtest/gtest.h>

using vendorsim::PlaybackPace;

namespace {

// How long after the pace's restart recorder time atMs is due, in microseconds.
int64_t dueAfterUs(const PlaybackPace& pace, PlaybackPace::Clock::time_point restarted, int64_t atMs) {
    return std::chrono::duration_cast<std::chrono::microseconds>(pace.due(atMs) - restarted).count();
}

}  // namespace

TEST(PlaybackPaceTest, EachSpeedStepHalvesOrDoublesTheWait) {
    PlaybackPace pace;
    const struct {
        int steps;  // faster (> 0) or slower (< 0) from normal
        int64_t dueUs;
    } cases[] = {{0, 1000000}, {1, 500000}, {4, 62500}, {-1, 2000000}, {-4, 16000000}};
    for (const auto& c : cases) {
        pace.normal(0);
        for (int i = 0; i < c.steps; ++i) {
            ASSERT_TRUE(pace.faster(0));
        }
        for (int i = 0; i > c.steps; --i) {
            ASSERT_TRUE(pace.slower(0));
        }
        EXPECT_EQ(c.steps, pace.step());
        // restarted at 0 ms by the last change; the due time counts from there
        const auto restarted = pace.due(0);
        EXPECT_EQ(c.dueUs, dueAfterUs(pace, restarted, 1000)) << c.steps;
    }
}

TEST(PlaybackPaceTest, SpeedStopsAtItsLimitsWithoutChange) {
    PlaybackPace pace;
    for (int i = 0; i < PlaybackPace::kMaxStep; ++i) {
        EXPECT_TRUE(pace.faster(0));
    }
    EXPECT_FALSE(pace.faster(0));
    EXPECT_EQ(PlaybackPace::kMaxStep, pace.step());
    pace.normal(0);
    for (int i = 0; i < PlaybackPace::kMaxStep; ++i) {
        EXPECT_TRUE(pace.slower(0));
    }
    EXPECT_FALSE(pace.slower(0));
    EXPECT_EQ(-PlaybackPace::kMaxStep, pace.step());
}

TEST(PlaybackPaceTest, ARestartMakesTheShownTimeDueNow) {
    PlaybackPace pace;
    const auto before = PlaybackPace::Clock::now();
    pace.restart(5000);
    const auto after = PlaybackPace::Clock::now();
    EXPECT_GE(pace.due(5000), before);
    EXPECT_LE(pace.due(5000), after);
    // a change of speed restarts from the time given, not from the old anchor
    ASSERT_TRUE(pace.faster(7000));
    EXPECT_GE(pace.due(7000), after);
    EXPECT_EQ(500000, dueAfterUs(pace, pace.due(7000), 8000));
}
