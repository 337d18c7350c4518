/*
 * Tests PsSource, which checks a recorder stream (a 40-byte header followed by packs), indexes
 * each pack with its offset and time, and derives due times and the loop length. A stream comes
 * from bytes or from a file and is refused with std::runtime_error when unusable. The tests cover
 * pack lookup by body offset, a clock that steps backwards, and bytes between packs that parse as
 * nothing.
 */
#include "ps_source.h"

#include <stdexcept>

#include <gtest/gtest.h>
#include <pstest/ps_builder.h>
#include <pstest/stream_files.h>

using hiksim::PsSource;
using pstest::MakeHikStream;
using pstest::PsFrame;

TEST(PsSourceTest, IndexesEveryPackWithItsTime) {
    auto frames = pstest::FakeVideo(5, 1000);
    // The enlarged frame still counts as one pack, so the index holds 5 entries, not 7.
    frames[2].payload.resize(130000, 0x55);  // spans three PES packets
    auto source = PsSource::fromBytes(MakeHikStream(frames), "five");
    ASSERT_EQ(5u, source->packs().size());
    for (std::size_t k = 0; k < 5; ++k) {
        // Frame k carries 1000 + 40k ms; its due time is measured from the first pack, so it is
        // 40k.
        EXPECT_EQ(1000 + 40 * int64_t(k), source->packs()[k].timeMs);
        EXPECT_EQ(40 * int64_t(k), source->dueMs(k));
    }
    EXPECT_EQ(0u, source->packAt(0));
    // packAt maps a body offset to the pack that contains it: the byte just before pack 3 belongs
    // to pack 2.
    EXPECT_EQ(2u, source->packAt(source->packs()[3].offset - 1));
    EXPECT_EQ(3u, source->packAt(source->packs()[3].offset));
    EXPECT_EQ(4u, source->packAt(source->bodySize() - 1));
    // The loop lasts 200 ms, that is five packs of 40 ms, so the last pack also gets a full
    // interval before play starts again.
    EXPECT_EQ(200, source->loopMs());
}

TEST(PsSourceTest, AClockSteppingBackDoesNotHurryTheStream) {
    std::vector<PsFrame> frames;
    for (int64_t t : {1000, 1040, 1080, 500, 540}) {
        frames.push_back(PsFrame{t, pstest::FakeAccessUnit(false, 0, 10)});
    }
    auto source = PsSource::fromBytes(MakeHikStream(frames), "steps");
    // After the step back from 1080 to 500, the due time stays at 80 for both later packs. The
    // loop is 80 plus one 40 ms interval, which is 120.
    const int64_t due[] = {0, 40, 80, 80, 80};
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(due[k], source->dueMs(k)) << k;
    }
    EXPECT_EQ(120, source->loopMs());
}

TEST(PsSourceTest, RefusesFilesThatAreNoRecorderStream) {
    const std::vector<std::vector<uint8_t>> bad = {
        {},                            // empty
        std::vector<uint8_t>(39, 0),   // shorter than the header
        std::vector<uint8_t>(100, 0),  // no IMKH
        MakeHikStream({}),             // header without packs
    };
    for (const auto& bytes : bad) {
        EXPECT_THROW(PsSource::fromBytes(bytes, "bad"), std::runtime_error);
    }
    EXPECT_THROW(PsSource::load(pstest::TempDir() + "/missing.ps"), std::runtime_error);
}

TEST(PsSourceTest, GarbageBetweenPacksIsPassedOver) {
    auto bytes = MakeHikStream(pstest::FakeVideo(3));
    auto second = MakeHikStream(pstest::FakeVideo(1, 120));
    // The unit's length field points past the end of the data, so the parser must skip these bytes
    // and find the next pack.
    bytes.insert(bytes.end(), {0x00, 0x00, 0x01, 0xE0, 0xFF, 0xFF, 0x12});  // a unit whose length leads nowhere
    bytes.insert(bytes.end(), second.begin() + 40, second.end());
    auto source = PsSource::fromBytes(bytes, "garbage");
    ASSERT_EQ(4u, source->packs().size());
    // The pack taken from the second stream keeps its own time of 120.
    EXPECT_EQ(120, source->packs()[3].timeMs);
}
