/*
 * Checks the conversion between calendar times and a seconds count: secondsOf turns a time into
 * seconds, and timeOfSeconds turns seconds back, across day, month, leap-year and year boundaries
 * and before 1970.
 */
#include "calendar_time.h"

#include <gtest/gtest.h>

namespace sms {
namespace {

void expectTime(const OV::DevTime& got, const OV::DevTime& want) {
    EXPECT_EQ(got.year, want.year);
    EXPECT_EQ(got.month, want.month);
    EXPECT_EQ(got.day, want.day);
    EXPECT_EQ(got.hour, want.hour);
    EXPECT_EQ(got.minute, want.minute);
    EXPECT_EQ(got.second, want.second);
}

TEST(CalendarTime, TimesAddUpAcrossDaysMonthsAndYears) {
    const struct {
        OV::DevTime start;
        int64_t playedMs;
        OV::DevTime shown;
    } cases[] = {
        {{2026, 5, 6, 7, 8, 9}, 90500, {2026, 5, 6, 7, 9, 39}},  // the milliseconds do not round up
        {{2024, 2, 28, 23, 59, 30}, 45000, {2024, 2, 29, 0, 0, 15}},
        {{2023, 2, 28, 23, 59, 30}, 45000, {2023, 3, 1, 0, 0, 15}},
        {{2026, 12, 31, 23, 59, 59}, 1000, {2027, 1, 1, 0, 0, 0}},
        {{1970, 1, 1, 0, 0, 0}, 0, {1970, 1, 1, 0, 0, 0}},
        {{1969, 12, 31, 23, 59, 59}, 2000, {1970, 1, 1, 0, 0, 1}},
        {{1, 1, 1, 0, 0, 0}, 86400000, {1, 1, 2, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start.year);
        // secondsOf yields an optional, and the ASSERT ends the case when it is empty, before the
        // dereference below.
        const auto base = secondsOf(c.start);
        ASSERT_TRUE(base);
        // Integer division drops the milliseconds, so 90500 ms adds 90 s and 07:08:09 becomes
        // 07:09:39.
        expectTime(timeOfSeconds(*base + c.playedMs / 1000), c.shown);
    }
    // One day after 1970-01-01 gives 86400, which puts the count's zero at the Unix epoch; a
    // failed conversion gives -1 and fails the check.
    EXPECT_EQ(secondsOf({1970, 1, 2, 0, 0, 0}).value_or(-1), 86400);
}

}  // namespace
}  // namespace sms
