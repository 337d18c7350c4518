#pragma once

#include <cstdint>

#include <ov/contracts.h>

namespace OV {
namespace pluginkit {

// What a speed factor asks of a player that knows only pause and whole
// speed steps from normal (each step doubles or halves).
struct SpeedSteps {
    enum Kind { kPause, kSteps, kUnchanged } kind;
    int steps;  // with kSteps: negative slower, positive faster
};

// 1/16 and below pause; 1/8, 1/4, 1/2 are three to one steps slower; below 2
// is normal; 2, 4 and 8 or more are one to three steps faster. Not a number
// changes nothing.
SpeedSteps SpeedStepsOf(float factor);

// Sets the player's speed for factor. Play returns the player to normal speed,
// so each setting starts there and counts its steps from it; the decoder
// keeps no speed of its own. Player supplies the port's calls as static
// functions Pause(port, bool), Play(port, window), Fast(port), Slow(port).
template <class Player>
int32_t SetPlayerSpeed(int32_t port, OV::WindowHandle window, float factor) {
    const SpeedSteps speed = SpeedStepsOf(factor);
    if (speed.kind == SpeedSteps::kPause) {
        Player::Pause(port, true);
        return 0;
    }
    if (speed.kind == SpeedSteps::kUnchanged) {
        return 0;
    }
    Player::Pause(port, false);
    Player::Play(port, window);
    for (int i = 0; i < speed.steps; ++i) {
        Player::Fast(port);
    }
    for (int i = 0; i > speed.steps; --i) {
        Player::Slow(port);
    }
    return 0;
}

}  // namespace pluginkit
}  // namespace OV
