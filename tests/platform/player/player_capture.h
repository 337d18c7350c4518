#pragma once

// A port's picture after a seek, for the tests that judge it.

#include <ov/player/player.h>

#include "player_clip.h"

namespace playertest {

// Pauses a port that plays a file, seeks to the middle (the key picture at or
// before it) and captures the picture the seek shows; false when any step
// fails or the picture does not come.
inline bool captureAfterSeekToMiddle(ovplay::Player& player, ovplay::JpegPicture* jpeg) {
    if (!player.pause(true)) {
        return false;
    }
    const int64_t before = player.stats().picturesShown;
    return player.setPlayPosition(0.5) && waitUntil([&] { return player.stats().picturesShown == before + 1; }) &&
           player.captureJpeg(jpeg);
}

}  // namespace playertest
