// The speed steps of a playback's control commands.
#include <vector>

#include <gtest/gtest.h>

#include "playback_speed.h"

namespace {

// The speeds a run of commands leads to from normal speed.
std::vector<float> run(const std::vector<int32_t>& commands) {
    std::vector<float> speeds;
    float speed = 1.0f;
    for (int32_t command : commands) {
        float next = -1.0f;
        if (sms::NextPlaybackSpeed(speed, command, next)) {
            speed = next;
        }
        speeds.push_back(speed);
    }
    return speeds;
}

TEST(PlaybackSpeed, StepsDoubleAndHalveWithinTheirBounds) {
    struct Case {
        std::vector<int32_t> commands;
        std::vector<float> speeds;
    };
    const Case cases[] = {
        {{2, 2, 2, 2}, {2, 4, 8, 8}},
        {{3, 3, 3, 3, 3}, {0.5f, 0.25f, 0.125f, 0.125f, 0.125f}},
        {{2, 2, 1}, {2, 4, 1}},
        {{3, 3, 4}, {0.5f, 0.25f, 1}},
        {{0, 2, 3, 2}, {0, 0, 0.125f, 0.25f}},  // a paused playback stays paused when sped up
        {{2, 5, 2}, {2, 2, 4}},                 // an unknown command keeps the speed
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.speeds, run(c.commands));
    }
}

TEST(PlaybackSpeed, UnknownCommandsAreRefused) {
    for (int32_t command : {-1, 5, 6, 100}) {
        float next = 3.0f;
        EXPECT_FALSE(sms::NextPlaybackSpeed(1.0f, command, next)) << command;
        EXPECT_EQ(3.0f, next);
    }
}

// A step the playback refuses (before its first frame, say) is not counted:
// the next step starts from the speed the playback really has.
TEST(PlaybackSpeed, ARefusedStepKeepsTheSpeedThePlaybackHas) {
    struct Case {
        std::vector<int32_t> commands;
        std::vector<int32_t> results;  // what the playback answers each call
        std::vector<float> asked;      // the speed each call asked for
        float end;
    };
    const Case cases[] = {
        {{2, 2}, {-1, 0}, {2, 2}, 2},
        {{2, 2, 2}, {0, -1, 0}, {2, 4, 4}, 4},
        {{3, 0, 1}, {-1, -1, 0}, {0.5f, 0, 1}, 1},
        {{7, 2}, {0}, {2}, 2},  // an unknown command asks nothing
    };
    for (const Case& c : cases) {
        float speed = 1.0f;
        std::vector<float> asked;
        std::size_t call = 0;
        for (int32_t command : c.commands) {
            const int32_t result = sms::ControlPlaybackSpeed(speed, command, [&](float next) {
                asked.push_back(next);
                return c.results.at(call++);
            });
            if (command == 7) {
                EXPECT_EQ(-1, result);
            }
        }
        EXPECT_EQ(c.asked, asked);
        EXPECT_EQ(c.end, speed);
    }
}

}  // namespace
