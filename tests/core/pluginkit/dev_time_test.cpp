#include <ov/pluginkit/dev_time.h>

#include <cstring>
#include <stdexcept>

#include <gtest/gtest.h>

namespace {

// A vendor record of the usual shape: six unsigned fields.
struct VendorTime {
    uint32_t year, month, day, hour, minute, second;
};

TEST(DevTimeTest, ImpossibleDatesThrowOutOfRangeAndClockFieldsCarryOver) {
    struct Case {
        OV::DevTime time;
        bool possible;
    } cases[] = {
        {{2024, 2, 29, 0, 0, 0}, true},   {{2023, 2, 29, 0, 0, 0}, false}, {{2024, 13, 1, 0, 0, 0}, false},
        {{2024, 1, 0, 0, 0, 0}, false},   {{1399, 1, 1, 0, 0, 0}, false},  {{10001, 1, 1, 0, 0, 0}, false},
        {{67936, 1, 1, 0, 0, 0}, false},  // 67936 would wrap to 2400 in 16 bits
        {{2024, 1, 1, 23, 59, 60}, true},
    };
    for (const Case& c : cases) {
        if (c.possible) {
            EXPECT_NO_THROW(OV::pluginkit::ToPtime(c.time)) << c.time.year << "-" << c.time.month;
        } else {
            EXPECT_THROW(OV::pluginkit::ToPtime(c.time), std::out_of_range) << c.time.year << "-" << c.time.month;
        }
    }
    const OV::DevTime next = OV::pluginkit::ToDevTime(OV::pluginkit::ToPtime({2024, 12, 31, 23, 59, 60}));
    EXPECT_EQ(2025, next.year);
    EXPECT_EQ(1, next.month);
    EXPECT_EQ(1, next.day);
    EXPECT_EQ(0, next.hour + next.minute + next.second);
}

TEST(DevTimeTest, VendorRecordsAreFilledFieldByFieldBothWays) {
    const OV::DevTime t = {2025, 6, 7, 8, 9, 10};
    const VendorTime v = OV::pluginkit::ToVendorTime<VendorTime>(t);
    EXPECT_EQ(2025u, v.year);
    EXPECT_EQ(10u, v.second);
    const OV::DevTime back = OV::pluginkit::VendorToDevTime(v);
    EXPECT_EQ(0, std::memcmp(&t, &back, sizeof t));
}

}  // namespace
