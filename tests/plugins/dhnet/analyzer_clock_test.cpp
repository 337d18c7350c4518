#include "analyzer_clock.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

std::vector<int64_t> timesOf(const std::vector<uint32_t>& seconds) {
    dahua::AnalyzerClock clock;
    std::vector<int64_t> out;
    for (uint32_t s : seconds) {
        out.push_back(clock.Next(s));
    }
    return out;
}

// n frames a second for the given seconds, from start.
std::vector<uint32_t> secondsAt(uint32_t start, int perSecond, int seconds) {
    std::vector<uint32_t> out;
    for (int s = 0; s < seconds; ++s) {
        out.insert(out.end(), std::size_t(perSecond), start + uint32_t(s));
    }
    return out;
}

TEST(AnalyzerClockTest, TimesAsTheChannelReportsThem) {
    struct Case {
        const char* what;
        std::vector<uint32_t> seconds;
        std::vector<int64_t> times;
    };
    const Case cases[] = {
        {"40 ms apart within a second", {100, 100, 100, 101}, {0, 40, 80, 1000}},
        // 32-bit milliseconds would wrap for every clock since the epoch
        {"epoch clock", {1714557600u, 1714557600u, 1714557601u}, {0, 40, 1000}},
        {"near the top of 32 bits", {4294967295u, 4294967295u}, {0, 40}},
        // time 0 is a time like any other, not "not yet set"
        {"starts at second 0", {0, 0, 0, 1, 1}, {0, 40, 80, 1000, 1040}},
        {"a second without frames", {7, 9}, {0, 2000}},
        // a stream starting over goes on 40 ms after its last frame
        {"clock steps back", {50, 50, 51, 10, 10}, {0, 40, 1000, 1040, 1080}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.times, timesOf(c.seconds)) << c.what;
    }
}

TEST(AnalyzerClockTest, AtMost25FramesASecondKeepTheirSpacing) {
    for (int fps : {1, 10, 25}) {
        const std::vector<int64_t> times = timesOf(secondsAt(1714557600u, fps, 4));
        for (std::size_t i = 0; i < times.size(); ++i) {
            EXPECT_EQ(int64_t(i / std::size_t(fps)) * 1000 + int64_t(i % std::size_t(fps)) * 40, times[i])
                << fps << " fps, frame " << i;
        }
    }
}

TEST(AnalyzerClockTest, MoreThan25FramesASecondNeverGoBack) {
    for (int fps : {26, 30, 60}) {
        const std::vector<int64_t> times = timesOf(secondsAt(1714557600u, fps, 4));
        for (std::size_t i = 1; i < times.size(); ++i) {
            EXPECT_GE(times[i], times[i - 1]) << fps << " fps, frame " << i;
        }
        // each second still starts no earlier than its clock says
        EXPECT_GE(times[std::size_t(fps) * 3], 3000) << fps;
    }
}

}  // namespace
