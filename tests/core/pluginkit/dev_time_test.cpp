/*
 * ToSeconds turns a DevTime into a signed count of seconds from the start of 1970. It throws
 * std::out_of_range for a date that cannot exist or lies outside years 1400 to 10000, and
 * FromSeconds turns a count back into fields. The tests check which dates are taken and that each
 * taken date round-trips. They also check the zero point, the carry of clock fields, and that the
 * vendor-record templates copy the six fields both ways.
 */
#include <ov/pluginkit/dev_time.h>

#include <cstring>
#include <stdexcept>

#include <gtest/gtest.h>

namespace {

// A vendor record of the usual shape: six unsigned fields.
struct VendorTime {
    uint32_t year, month, day, hour, minute, second;
};

// Compares every byte of the two records, so every field must agree.
bool Same(const OV::DevTime& a, const OV::DevTime& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(DevTimeTest, EveryYearTheDeviceLayerTakesCountsAndImpossibleDatesThrowOutOfRange) {
    struct Case {
        OV::DevTime time;
        bool possible;
    } cases[] = {
        {{2024, 2, 29, 0, 0, 0}, true},
        {{2023, 2, 29, 0, 0, 0}, false},
        {{2024, 13, 1, 0, 0, 0}, false},
        {{2024, 1, 0, 0, 0, 0}, false},
        {{1400, 1, 1, 0, 0, 0}, true},
        {{1399, 12, 31, 0, 0, 0}, false},
        {{9999, 12, 31, 23, 59, 59}, true},
        {{10000, 1, 1, 0, 0, 0}, true},  // one year past what the usual date libraries know
        {{10000, 2, 29, 0, 0, 0}, true},
        {{10001, 1, 1, 0, 0, 0}, false},
        {{67936, 1, 1, 0, 0, 0}, false},  // 67936 would wrap to 2400 in 16 bits
        {{2024, 1, 1, 23, 59, 60}, true},
    };
    for (const Case& c : cases) {
        if (c.possible) {
            const int64_t seconds = OV::pluginkit::ToSeconds(c.time);
            // A second of 60 is taken but counts as the next minute's first second, as the
            // year-end case below shows. It cannot come back as written, so for it only its
            // acceptance is checked.
            EXPECT_TRUE(c.time.second == 60 || Same(c.time, OV::pluginkit::FromSeconds(seconds)))
                << c.time.year << "-" << c.time.month << "-" << c.time.day;
        } else {
            EXPECT_THROW(OV::pluginkit::ToSeconds(c.time), std::out_of_range)
                << c.time.year << "-" << c.time.month << "-" << c.time.day;
        }
    }
}

TEST(DevTimeTest, SecondsCountFromNineteenSeventyAndClockFieldsCarryOver) {
    EXPECT_EQ(0, OV::pluginkit::ToSeconds({1970, 1, 1, 0, 0, 0}));
    EXPECT_EQ(1714557600, OV::pluginkit::ToSeconds({2024, 5, 1, 10, 0, 0}));  // `date -u -d "2024-05-01 10:00"`
    // One second before the zero point gives -1, so the count is signed.
    EXPECT_EQ(-1, OV::pluginkit::ToSeconds({1969, 12, 31, 23, 59, 59}));
    EXPECT_TRUE(Same(OV::DevTime{2025, 1, 1, 0, 0, 0},
                     OV::pluginkit::FromSeconds(OV::pluginkit::ToSeconds({2024, 12, 31, 23, 59, 60}))));
    // the last day the device layer names, and the one after it
    const int64_t last = OV::pluginkit::ToSeconds({10000, 12, 31, 0, 0, 0});
    // 32 hours past midnight on the last day: 24 reach the first day of 10001 and 8 more give
    // 08:00, so FromSeconds names a year that ToSeconds refuses.
    EXPECT_TRUE(Same(OV::DevTime{10001, 1, 1, 8, 0, 0}, OV::pluginkit::FromSeconds(last + 32 * 3600)));
}

TEST(DevTimeTest, VendorRecordsAreFilledFieldByFieldBothWays) {
    const OV::DevTime t = {2025, 6, 7, 8, 9, 10};
    const VendorTime v = OV::pluginkit::ToVendorTime<VendorTime>(t);
    EXPECT_EQ(2025u, v.year);
    EXPECT_EQ(10u, v.second);
    EXPECT_TRUE(Same(t, OV::pluginkit::VendorToDevTime(v)));
}

}  // namespace
