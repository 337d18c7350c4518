// File playback through the engine without a window: the end of a file.
#include <ov/player/player.h>

#include <gtest/gtest.h>

#include <vector>

#include "player_clip.h"

namespace {

// With B-frames the decoder holds pictures back to put them in display
// order; at the end of the file those must be shown too.
TEST(PlayerFileTest, EveryPictureOfAStreamWithBFramesIsShown) {
    const std::vector<pstest::AccessUnit> units = playertest::clipUnits();
    ASSERT_EQ(std::size_t(playertest::kClipPictures), units.size());
    const playertest::TempFile file("player_file_test_b.ps",
                                    playertest::pack(units, playertest::kClipWidth, playertest::kClipHeight));

    ovplay::Player player;
    ASSERT_TRUE(player.openFile(file.path()));
    ASSERT_TRUE(player.play(0));
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(player.fast());
    }
    const int64_t all = playertest::kClipPictures;
    EXPECT_TRUE(playertest::waitUntil([&] { return player.stats().picturesShown == all; }));
    // and no picture twice
    EXPECT_EQ(all, player.stats().picturesDecoded);
    EXPECT_EQ(all, player.stats().picturesShown);
    // the last picture shown is the last of the file's clock
    EXPECT_EQ(uint64_t(all - 1) * 40, player.playedTimeMs());
}

}  // namespace
