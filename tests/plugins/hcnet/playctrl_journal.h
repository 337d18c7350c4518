#pragma once

// What the decoders' tests read from the PlayCtrl stand-in: its journal as
// lines, and a recorder stream of real pictures to feed it.

#include <cstdint>
#include <string>
#include <vector>

namespace hiktest {

// The journal lines of the named player functions, oldest first.
std::vector<std::string> PlayerCalls(const std::vector<std::string>& functions);

// A recorder stream (40-byte header, then one pack per picture at 25 pictures
// a second from 1000 ms) of `frames` 320x240 pictures encoded by FFmpeg's
// libx264, a key picture every 25. Made once per process.
const std::vector<uint8_t>& PictureStream();
const int kPictureStreamFrames = 50;

// Waits (bounded) until `port` has shown `count` pictures; false if it never does.
bool WaitShown(int32_t port, int64_t count);

}  // namespace hiktest
