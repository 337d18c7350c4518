/*
 * Checks the readers of program-stream timing and lengths against units made by PsBuilder or
 * written out by hand: SCR base and PTS extraction, the cut from 90 kHz ticks to milliseconds, and
 * pack-header and unit lengths.
 */
#include <mpegps/ps_clock.h>

#include <gtest/gtest.h>

#include <pstest/ps_builder.h>

namespace {

// Largest 33-bit value, the top of the SCR and PTS range.
const uint64_t kMax33 = (uint64_t(1) << 33) - 1;

TEST(PsClock, ScrBaseOfHandMadePackHeaders) {
    // 179 and 180 straddle a step of clockMs, and 2^32 exercises the 33rd bit, which sits apart
    // from the low 32.
    for (uint64_t scr : {uint64_t(0), uint64_t(179), uint64_t(180), uint64_t(90000), uint64_t(1) << 32, kMax33}) {
        EXPECT_EQ(mpegps::scrBase(pstest::PsBuilder().pack(scr).bytes.data()), scr) << scr;
    }
}

TEST(PsClock, ScrBaseOfTheWorkedExample) {
    // the worked example of a 1000 ms pack header (SCR base 90000, the
    // marker bits set, extension 0)
    const uint8_t pack[] = {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x16, 0xFC, 0x84, 0x01};
    EXPECT_EQ(mpegps::scrBase(pack), 90000u);
    EXPECT_EQ(mpegps::clockMs(mpegps::scrBase(pack)), 1000u);
}

TEST(PsClock, PtsOfHandMadePesPackets) {
    for (int64_t pts : {int64_t(0), int64_t(3600), int64_t(kMax33)}) {
        const std::vector<uint8_t> pes = pstest::PsBuilder().pes(0xE0, {1, 2, 3}, pts).bytes;
        // The PTS field begins at byte 9, after the 6-byte start-code-and-length prefix and the
        // three header bytes.
        EXPECT_EQ(mpegps::ptsValue(pes.data() + 9), uint64_t(pts)) << pts;
    }
}

TEST(PsClock, MillisecondsAreCutNotRounded) {
    EXPECT_EQ(mpegps::clockMs(179), 1u);
    // 179 / 90 is 1.99 and cut to 1; 180 / 90 is exactly 2.
    EXPECT_EQ(mpegps::clockMs(180), 2u);
    EXPECT_EQ(mpegps::clockMs(kMax33), kMax33 / 90);
}

TEST(PsClock, LengthsIncludeStuffingAndTheLengthField) {
    for (int stuffing = 0; stuffing < 8; ++stuffing) {
        EXPECT_EQ(mpegps::packHeaderLength(pstest::PsBuilder().pack(0, stuffing).bytes.data()),
                  mpegps::kPackHeaderMinBytes + std::size_t(stuffing));
    }
    const std::vector<uint8_t> pes = pstest::PsBuilder().pes(0xC0, std::vector<uint8_t>(300, 0x11), 90).bytes;
    // The whole packet size is expected, so unitLength adds the 6-byte prefix to the 16-bit length
    // field.
    EXPECT_EQ(mpegps::unitLength(pes.data()), pes.size());
}

}  // namespace
