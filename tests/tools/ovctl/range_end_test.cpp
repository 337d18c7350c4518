#include "range_end.h"

#include <gtest/gtest.h>

namespace {

using ovctl::RangeEnd;
using std::chrono::milliseconds;

// A playback of 10:00:00 .. 10:00:10 whose time on screen reached `shown`
// and then stood still for `still`, at `speed`.
RangeEnd::State after(int shownSecond, milliseconds still, double speed) {
    const RangeEnd::Clock::time_point t0{};
    RangeEnd end(OV::DevTime{2024, 5, 1, 10, 0, 0}, OV::DevTime{2024, 5, 1, 10, 0, 10}, t0);
    end.shown(OV::DevTime{2024, 5, 1, 10, 0, shownSecond}, t0);
    return end.state(speed, t0 + still);
}

TEST(RangeEndTest, TheRangeIsShownOnceItsLastSecondStandsStillLongerThanTheSecondTakes) {
    using State = RangeEnd::State;
    const struct {
        int shown;
        milliseconds still;
        double speed;
        State want;
    } cases[] = {
        {9, milliseconds(2900), 1, State::Playing},  // the last second may still be on screen
        {9, milliseconds(3100), 1, State::Ended},
        {10, milliseconds(3100), 1, State::Ended},
        {9, milliseconds(2100), 16, State::Ended},
        {9, milliseconds(17000), 1.0 / 16, State::Playing},  // a second lasts 16 s at 1/16
        {9, milliseconds(18100), 1.0 / 16, State::Ended},
        {8, milliseconds(30000), 1, State::Playing},  // before the end: a stall, not the end
        {5, milliseconds(60000), 1, State::StoodStill},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(after(c.shown, c.still, c.speed), c.want)
            << "10:00:0" << c.shown << " still " << c.still.count() << " ms at " << c.speed;
    }
}

TEST(RangeEndTest, APauseOrASeekRestartsTheWait) {
    const RangeEnd::Clock::time_point t0{};
    RangeEnd end(OV::DevTime{2024, 5, 1, 10, 0, 0}, OV::DevTime{2024, 5, 1, 10, 0, 10}, t0);
    end.shown(OV::DevTime{2024, 5, 1, 10, 0, 9}, t0);
    end.held(t0 + milliseconds(2500));
    EXPECT_EQ(end.state(1, t0 + milliseconds(4000)), RangeEnd::State::Playing);
    EXPECT_EQ(end.state(1, t0 + milliseconds(5600)), RangeEnd::State::Ended);
}

}  // namespace
