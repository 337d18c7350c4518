#pragma once

// --speed as the playing commands take it: a factor within what the players
// step through, powers of two from 1/16 to 16.

#include <optional>
#include <string>

#include "args.h"

namespace ovctl {

// The factor of --speed; a number outside 1/16 to 16 is a usage error.
std::optional<float> speedFactor(Args& args);

// The players' step nearest to a factor: a power of two, negative slower.
int speedSteps(float factor);

// "4x", "1/2x".
std::string speedText(int steps);

}  // namespace ovctl
