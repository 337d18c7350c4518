// File playback through the engine without a window: the end of a file.
#include <ov/player/player.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <vector>

#include <gtest/gtest.h>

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

// Only a regular file has an end: a device that never ends or a FIFO with
// no writer is refused at once instead of holding the opening caller, and a
// port that refused opens a good file afterwards.
TEST(PlayerFileTest, OnlyRegularFilesOpen) {
    const std::string fifo = ::testing::TempDir() + "player_file_test.fifo";
    ::unlink(fifo.c_str());
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    const std::string folder = ::testing::TempDir();
    for (const std::string& path : {std::string("/dev/zero"), fifo, folder}) {
        SCOPED_TRACE(path);
        ovplay::Player player;
        auto opened = std::async(std::launch::async, [&] { return player.openFile(path); });
        if (opened.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            // a writer lets a blocked opening go, so that the test can end
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            ADD_FAILURE() << "the opening did not return";
            opened.wait();
            ::close(writer);
        }
        EXPECT_FALSE(opened.get());
        EXPECT_EQ(ovplay::PortState::Idle, player.state());
    }
    ::unlink(fifo.c_str());

    const std::vector<pstest::AccessUnit> units = playertest::clipUnits();
    const playertest::TempFile file("player_file_test_regular.ps",
                                    playertest::pack(units, playertest::kClipWidth, playertest::kClipHeight));
    ovplay::Player player;
    EXPECT_FALSE(player.openFile("/dev/zero"));
    EXPECT_TRUE(player.openFile(file.path()));
    uint32_t seconds = 0;
    EXPECT_TRUE(player.fileTimeSeconds(&seconds));
    EXPECT_EQ(4u, seconds);
}

}  // namespace
