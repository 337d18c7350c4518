// A range of recordings walked unit by unit: which units are due inside it,
// when, how later passes through a file move the clock, and where a start at
// a key unit puts the range.
#include <ov/vendorsim/range_walk.h>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

using vendorsim::PacedStream;
using vendorsim::RangeWalk;
using vendorsim::RecordedSpan;

namespace {

// Four units of 10 bytes, due every 250 ms, each byte its unit's index; a
// pass takes a second. Key units: 0 and 2.
class FakeStream final : public PacedStream {
public:
    FakeStream() {
        for (uint8_t unit = 0; unit < 4; ++unit) {
            body_.insert(body_.end(), 10, unit);
        }
    }
    const uint8_t* header() const override { return header_; }
    std::size_t headerSize() const override { return sizeof header_; }
    const uint8_t* body() const override { return body_.data(); }
    std::size_t bodySize() const override { return body_.size(); }
    std::size_t unitCount() const override { return 4; }
    std::size_t unitOffset(std::size_t index) const override { return index * 10; }
    std::size_t unitAt(std::size_t offset) const override { return offset / 10; }
    int64_t dueMs(std::size_t index) const override { return int64_t(index) * 250; }
    int64_t loopMs() const override { return 1000; }

private:
    uint8_t header_[2] = {0xAA, 0xBB};
    std::vector<uint8_t> body_;
};

struct Seen {
    int unit;
    int64_t atMs;
    int64_t passMs;
    bool operator==(const Seen& o) const { return unit == o.unit && atMs == o.atMs && passMs == o.passMs; }
};

std::vector<Seen> walk(RangeWalk w) {
    std::vector<Seen> seen;
    RangeWalk::Unit u;
    while (w.next(u)) {
        EXPECT_EQ(10u, u.size);
        seen.push_back(Seen{u.data[0], u.atMs, u.passMs});
    }
    return seen;
}

bool keyUnit(const PacedStream&, std::size_t index) {
    return index % 2 == 0;
}

}  // namespace

TEST(RangeWalkTest, UnitsDueInsideTheRangeComeInTimeOrderAcrossPassesAndRecordings) {
    auto stream = std::make_shared<const FakeStream>();
    // two recordings: 100 s to 102 s (two passes) and 110 s to 111 s
    const std::vector<RecordedSpan> spans = {{100, 102, stream}, {110, 111, stream}};
    const std::vector<Seen> seen = walk(RangeWalk(spans, 100500, 110500));
    const std::vector<Seen> expected = {
        {2, 100500, 0},    {3, 100750, 0},    {0, 101000, 1000}, {1, 101250, 1000},
        {2, 101500, 1000}, {3, 101750, 1000}, {0, 110000, 0},    {1, 110250, 0},
    };
    EXPECT_EQ(expected, seen);
}

TEST(RangeWalkTest, ARangeWithoutUnitsIsEmptyAndHasNoHeader) {
    auto stream = std::make_shared<const FakeStream>();
    const std::vector<RecordedSpan> spans = {{100, 101, stream}};
    const RangeWalk inside(spans, 100000, 101000);
    EXPECT_FALSE(inside.empty());
    ASSERT_NE(nullptr, inside.header());
    EXPECT_EQ(0xAA, inside.header()[0]);
    for (const RangeWalk& w : {RangeWalk(spans, 101000, 105000), RangeWalk(spans, 100800, 100900),
                               RangeWalk({{100, 101, nullptr}}, 100000, 101000), RangeWalk({}, 0, 1)}) {
        EXPECT_TRUE(w.empty());
        EXPECT_EQ(nullptr, w.header());
    }
}

TEST(RangeWalkTest, AStartAtAKeyUnitGoesBackToTheLastKeyAtOrBeforeIt) {
    auto stream = std::make_shared<const FakeStream>();
    const RangeWalk whole({{100, 102, stream}}, 100000, 102000);
    const struct {
        int64_t atMs;
        int64_t fromMs;  // where the range then starts
        int firstUnit;
    } cases[] = {
        {101750, 101500, 2},  // unit 3 of the second pass: back to unit 2
        {101500, 101500, 2},  // on a key unit
        {101300, 101000, 0},
        {99000, 100000, 0},  // clamped into the range
    };
    for (const auto& c : cases) {
        const RangeWalk from = whole.from(c.atMs, keyUnit);
        const std::vector<Seen> seen = walk(from);
        ASSERT_FALSE(seen.empty()) << c.atMs;
        EXPECT_EQ(c.firstUnit, seen.front().unit) << c.atMs;
        EXPECT_EQ(c.fromMs, seen.front().atMs) << c.atMs;
        EXPECT_EQ(101750, seen.back().atMs) << c.atMs;
    }
    const RangeWalk atEnd = whole.from(105000, keyUnit);
    EXPECT_EQ(102000, atEnd.fromMs());
    EXPECT_TRUE(walk(atEnd).empty());
}

TEST(RangeWalkTest, BytesAreWhatTheWalkHandsOutAndLongRecordingsCountAtOnce) {
    auto stream = std::make_shared<const FakeStream>();
    // a recording of ten passes, and one of 100 days
    const std::vector<RecordedSpan> spans = {{100, 110, stream}, {200, 200 + 100 * 86400, stream}};
    auto walked = [](RangeWalk w) {
        uint64_t total = 0;
        RangeWalk::Unit u;
        while (w.next(u)) {
            total += u.size;
        }
        return total;
    };
    const struct {
        int64_t fromMs, toMs;
        int64_t keyAtMs;  // -1: no start at a key unit
    } cases[] = {
        {100000, 110000, -1}, {100500, 101750, -1},     {100250, 108800, -1},     {99000, 250000, -1},
        {109900, 200100, -1}, {100750, 105100, 100750}, {103300, 201000, 103300}, {110000, 200000, -1},
    };
    for (const auto& c : cases) {
        RangeWalk w(spans, c.fromMs, c.toMs);
        if (c.keyAtMs >= 0) {
            w = w.from(c.keyAtMs, keyUnit);
        }
        EXPECT_EQ(walked(w), w.bytes()) << c.fromMs << " " << c.toMs;
    }
    // four units of 10 bytes a second, whatever the length
    EXPECT_EQ(uint64_t(100) * 86400 * 40, RangeWalk(spans, 200000, (200 + 100 * 86400) * int64_t(1000)).bytes());
    RangeWalk started(spans, 100000, 110000);
    RangeWalk::Unit u;
    ASSERT_TRUE(started.next(u));
    EXPECT_EQ(390u, started.bytes()) << "what is still to come";
}
