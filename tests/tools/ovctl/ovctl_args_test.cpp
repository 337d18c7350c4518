/*
 * Exercises ovctl's command-line parsing: Args holds the words, number() reads a whole decimal
 * within bounds, parseTimeRange reads a --from/--to pair into a TimeRange, and timeText, timeAt
 * and secondsOf convert between dates and second counts. speedFactor and speedSteps turn a --speed
 * word into a power-of-two step. Each small helper wraps one parse in a try block and maps
 * UsageError to a refusal value (nullopt or ""), so each table row can state its expected outcome
 * as plain data.
 */
#include "args.h"

#include <gtest/gtest.h>

#include "record_range.h"
#include "speed_option.h"

#include <climits>
#include <optional>
#include <string>

namespace {

// What number() makes of one word between min and max; nullopt when refused.
std::optional<long long> read(const std::string& word, long long min, long long max) {
    // The word follows "--n" as a separate argument.
    ovctl::Args args({"--n", word});
    try {
        return args.number("--n", min, max);
    } catch (const ovctl::UsageError&) {
        return std::nullopt;
    }
}

TEST(OvctlArgsTest, NumbersAreWholeDecimalsInRange) {
    const struct {
        const char* word;
        long long min, max;
        std::optional<long long> want;
    } cases[] = {
        {"10", 1, 100, 10},
        {"010", 1, 100, 10},  // a leading zero is no octal
        {"08", 1, 100, 8},
        {"-7", INT32_MIN, INT32_MAX, -7},
        {"2147483647", INT32_MIN, INT32_MAX, 2147483647},
        {"2147483648", INT32_MIN, INT32_MAX, std::nullopt},
        {"9223372037", 1, 1000000000, std::nullopt},           // seconds beyond the clock's reach
        {"99999999999999999999", 1, LLONG_MAX, std::nullopt},  // beyond 64 bits
        {"0", 1, 100, std::nullopt},
        {"0x10", 1, 100, std::nullopt},
        {"1e3", 1, 10000, std::nullopt},
        {"+5", 1, 100, std::nullopt},
        {" 5", 1, 100, std::nullopt},
        {"5 ", 1, 100, std::nullopt},
        {"", 1, 100, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read(c.word, c.min, c.max), c.want) << "\"" << c.word << "\"";
    }
}

TEST(OvctlArgsTest, AnAbsentNumberIsNoneAndTheWordsAreConsumed) {
    ovctl::Args args({"--n=12", "--other", "x"});
    // An option that was not given yields nullopt instead of throwing, and the "--n=12" form is
    // read like "--n 12".
    EXPECT_EQ(args.number("--m", 1, 100), std::nullopt);
    EXPECT_EQ(args.number("--n", 1, 100), 12);
    EXPECT_EQ(args.value("--other"), "x");
    // finish() must not throw once each given option has been read.
    EXPECT_NO_THROW(args.finish());
}

// A range as the record and sms commands read it; "" when refused.
std::string range(const std::string& from, const std::string& to) {
    ovctl::Args args({"--from", from, "--to", to});
    try {
        const ovctl::TimeRange r = ovctl::parseTimeRange(args, "--from", "--to");
        // Accepted bounds are printed back with timeText, so the table can compare them with the
        // input words.
        return ovctl::timeText(r.from) + " .. " + ovctl::timeText(r.to);
    } catch (const ovctl::UsageError&) {
        return "";
    }
}

TEST(OvctlArgsTest, TimeRangesAreRealDatesInOrder) {
    const struct {
        const char* from;
        const char* to;
        bool taken;
    } cases[] = {
        {"2024-05-01 10:00:00", "2024-05-01 10:10:00", true},
        {"2024-05-01 10:00:00", "2024-05-01 10:00:00", true},  // an empty range is no mistake
        {"2024-05-01 10:00:01", "2024-05-01 10:00:00", false},
        {"2024-12-31 23:59:59", "2025-01-01 00:00:00", true},   // across a year
        {"2024-01-02 00:00:00", "2023-12-31 00:00:00", false},  // reversed across a year
        {"2024-02-29 00:00:00", "2024-03-01 00:00:00", true},   // a leap day
        {"2023-02-29 00:00:00", "2023-03-01 00:00:00", false},
        {"2024-02-30 10:00:00", "2024-05-01 10:00:00", false},
        {"2024-04-31 10:00:00", "2024-05-01 10:00:00", false},
        {"2024-05-01 24:00:00", "2024-05-02 10:00:00", false},
        {"2024-05-01 10:00", "2024-05-02 10:00:00", false},
        {"2024-05-01 10:00:00x", "2024-05-02 10:00:00", false},
    };
    for (const auto& c : cases) {
        const std::string got = range(c.from, c.to);
        // An empty result means refused. A taken range must come back exactly as written.
        EXPECT_EQ(!got.empty(), c.taken) << c.from << " .. " << c.to;
        if (c.taken) {
            EXPECT_EQ(got, std::string(c.from) + " .. " + c.to);
        }
    }
}

TEST(OvctlArgsTest, TimesCountAcrossMonthsAndYears) {
    const OV::DevTime t{2024, 2, 28, 23, 59, 30};
    // 2024-02-28 23:59:30 plus 30 s gives the leap day 2024-02-29 00:00:00. One day more gives
    // 2024-03-01.
    EXPECT_EQ(ovctl::timeText(ovctl::timeAt(ovctl::secondsOf(t) + 30)), "2024-02-29 00:00:00");
    EXPECT_EQ(ovctl::timeText(ovctl::timeAt(ovctl::secondsOf(t) + 86400 + 30)), "2024-03-01 00:00:00");
    const OV::DevTime y{2023, 12, 31, 23, 59, 59};
    // One second past 2023-12-31 23:59:59 rolls over into the next year.
    EXPECT_EQ(ovctl::timeText(ovctl::timeAt(ovctl::secondsOf(y) + 1)), "2024-01-01 00:00:00");
}

// The steps of --speed; nullopt when refused.
std::optional<int> steps(const std::string& word) {
    ovctl::Args args({"--speed", word});
    try {
        // With --speed present, speedFactor is expected to hold a value, so it is dereferenced
        // directly.
        return ovctl::speedSteps(*ovctl::speedFactor(args));
    } catch (const ovctl::UsageError&) {
        return std::nullopt;
    }
}

TEST(OvctlArgsTest, SpeedsAreFactorsWithinThePlayersSteps) {
    const struct {
        const char* word;
        std::optional<int> steps;
    } cases[] = {
        {"1", 0},    {"2", 1},       {"16", 4},   {"3", 2},  // rounded to the nearest power of two
        {"0.5", -1}, {"0.0625", -4}, {"17", {}},  {"1e9", {}}, {"0.05", {}}, {"0", {}},
        {"-2", {}},  {"inf", {}},    {"nan", {}}, {"2x", {}},  {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(steps(c.word), c.steps) << "\"" << c.word << "\"";
    }
}

}  // namespace
