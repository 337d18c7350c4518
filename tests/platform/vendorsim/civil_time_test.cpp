// The recorders' calendar: seconds against dates both ways, and the checks a
// make's time record and the device file's time texts go through.
#include <ov/vendorsim/civil_time.h>

#include <stdexcept>

#include <gtest/gtest.h>

using vendorsim::CivilTime;

namespace {

// Builds a CivilTime from its six fields so that each case in the tables below is a single call.
CivilTime at(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute, uint32_t second) {
    CivilTime t;
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    return t;
}

}  // namespace

// Each case is checked in both directions: ToSeconds from the date, and ToCivilTime back from the
// seconds. For example, 2000-02-29 12:00:00 is 2000-01-01 (946684800) plus 59 days (5097600) plus
// 12 hours (43200), which gives 951825600. The -1 case checks that a time before 1970 comes back
// as the last second of the day before.
TEST(CivilTimeTest, DatesAndSecondsAgreeBothWays) {
    // seconds worked out with Python's calendar.timegm
    const struct {
        CivilTime time;
        int64_t seconds;
    } cases[] = {
        {at(1970, 1, 1, 0, 0, 0), 0},
        {at(2000, 2, 29, 12, 0, 0), 951825600},
        {at(2024, 12, 31, 23, 59, 59), 1735689599},
        {at(2100, 3, 1, 0, 0, 0), 4107542400},
        {at(1969, 12, 31, 23, 59, 59), -1},
    };
    for (const auto& c : cases) {
        int64_t seconds = 0;
        // ASSERT ends the case at once, because the comparisons that follow mean nothing if the
        // conversion was refused. The streamed value says which case failed.
        ASSERT_TRUE(vendorsim::ToSeconds(c.time, seconds)) << c.seconds;
        EXPECT_EQ(c.seconds, seconds);
        const CivilTime back = vendorsim::ToCivilTime(c.seconds);
        EXPECT_EQ(c.time.year, back.year) << c.seconds;
        EXPECT_EQ(c.time.month, back.month) << c.seconds;
        EXPECT_EQ(c.time.day, back.day) << c.seconds;
        EXPECT_EQ(c.time.hour, back.hour) << c.seconds;
        EXPECT_EQ(c.time.minute, back.minute) << c.seconds;
        EXPECT_EQ(c.time.second, back.second) << c.seconds;
    }
}

// With firstYear 0, every refusal here comes from a field: a February 29 outside a leap year, a
// day past its month's end, month 0 or 13, day 0, hour 24, minute or second 60, or year 10000.
// With firstYear 1970, 1969 is refused and 1970-01-01 is accepted, so the bound includes the first
// year itself.
TEST(CivilTimeTest, FieldsOutOfTheirRangeAreRefused) {
    const struct {
        CivilTime time;
        uint32_t firstYear;
        bool valid;
    } cases[] = {
        {at(2023, 2, 29, 0, 0, 0), 0, false},  // not a leap year
        {at(1900, 2, 29, 0, 0, 0), 0, false},  // a century, not a leap year
        {at(2024, 2, 29, 0, 0, 0), 0, true},   {at(2024, 4, 31, 0, 0, 0), 0, false},
        {at(2024, 0, 1, 0, 0, 0), 0, false},   {at(2024, 13, 1, 0, 0, 0), 0, false},
        {at(2024, 1, 0, 0, 0, 0), 0, false},   {at(2024, 1, 1, 24, 0, 0), 0, false},
        {at(2024, 1, 1, 0, 60, 0), 0, false},  {at(2024, 1, 1, 0, 0, 60), 0, false},
        {at(10000, 1, 1, 0, 0, 0), 0, false},  {at(1969, 12, 31, 0, 0, 0), 1970, false},
        {at(1970, 1, 1, 0, 0, 0), 1970, true},
    };
    for (const auto& c : cases) {
        int64_t seconds = 0;
        EXPECT_EQ(c.valid, vendorsim::ToSeconds(c.time, seconds, c.firstYear))
            << c.time.year << "-" << c.time.month << "-" << c.time.day << " " << c.time.hour << ":" << c.time.minute
            << ":" << c.time.second << " from " << c.firstYear;
    }
}

// The default first year lets a 1969 text through, as -86400. Trailing characters, a missing time,
// a day that does not exist, an empty text and a word all throw. Passing 1970 as the first year
// makes the same 1969 text throw.
TEST(CivilTimeTest, TimeTextsAreReadWholeOrRefused) {
    EXPECT_EQ(1735689599, vendorsim::ParseTimeText("2024-12-31 23:59:59"));
    EXPECT_EQ(-86400, vendorsim::ParseTimeText("1969-12-31 00:00:00"));
    for (const char* text : {"2024-12-31 23:59:59x", "2024-12-31", "2024-02-30 00:00:00", "", "later"}) {
        EXPECT_THROW(vendorsim::ParseTimeText(text), std::runtime_error) << text;
    }
    EXPECT_THROW(vendorsim::ParseTimeText("1969-12-31 00:00:00", 1970), std::runtime_error);
}

// ToRecord copies the six fields into any struct that has those names, and FromRecord copies them
// back. Together the checks cover all six fields across the two directions.
TEST(CivilTimeTest, RecordsCarryTheFieldsAcross) {
    struct Record {
        uint32_t year, month, day, hour, minute, second;
    };
    const Record r = vendorsim::ToRecord<Record>(at(2024, 5, 6, 7, 8, 9));
    EXPECT_EQ(2024u, r.year);
    EXPECT_EQ(9u, r.second);
    const CivilTime t = vendorsim::FromRecord(r);
    EXPECT_EQ(5u, t.month);
    EXPECT_EQ(6u, t.day);
    EXPECT_EQ(7u, t.hour);
    EXPECT_EQ(8u, t.minute);
}
