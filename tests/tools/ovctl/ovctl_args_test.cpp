#include "args.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

namespace {

// What number() makes of one word between min and max; nullopt when refused.
std::optional<long long> read(const std::string& word, long long min, long long max) {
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
    EXPECT_EQ(args.number("--m", 1, 100), std::nullopt);
    EXPECT_EQ(args.number("--n", 1, 100), 12);
    EXPECT_EQ(args.value("--other"), "x");
    EXPECT_NO_THROW(args.finish());
}

}  // namespace
