#pragma once

// What the decoders' tests read from the player stand-in: its journal as
// lines, a recorder stream of real pictures to feed it and a window to read.

#include <cstdint>
#include <string>
#include <vector>

namespace dahuatest {

// The journal lines of the named player functions, oldest first.
std::vector<std::string> PlayerCalls(const std::vector<std::string>& functions);
// The journal lines since the last clearing, oldest first.
std::vector<std::string> AllPlayerCalls();

// The test clip (tests/data/clip.mp4, 100 pictures of 640x360, a key picture
// every 50) as DHAV frames, 40 ms apart. Made once per process.
const std::vector<uint8_t>& ClipStream();

// Waits (bounded) until `port` has shown `count` pictures; false if it never does.
bool WaitShown(int32_t port, int64_t count);

}  // namespace dahuatest
