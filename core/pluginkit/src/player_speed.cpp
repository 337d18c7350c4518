/*
 * Maps a playback speed factor to a pause or to a signed number of power-of-two steps away from
 * normal speed.
 */
#include <ov/pluginkit/player_speed.h>

namespace OV {
namespace pluginkit {

SpeedSteps SpeedStepsOf(float factor) {
    if (factor <= 0.0625f) {
        return SpeedSteps{SpeedSteps::kPause, 0};
    }
    // For example, 3.0 is below 4 and gives +1, 0.3 is above 0.25 and gives -1, and NaN fails
    // every comparison, including >= 8.
    int steps = 0;
    if (factor <= 0.125f) {
        steps = -3;
    } else if (factor <= 0.25f) {
        steps = -2;
    } else if (factor <= 0.5f) {
        steps = -1;
    } else if (factor < 2.0f) {
        steps = 0;
    } else if (factor < 4.0f) {
        steps = 1;
    } else if (factor < 8.0f) {
        steps = 2;
    } else if (factor >= 8.0f) {
        steps = 3;
    } else {
        return SpeedSteps{SpeedSteps::kUnchanged, 0};  // not a number
    }
    return SpeedSteps{SpeedSteps::kSteps, steps};
}

}  // namespace pluginkit
}  // namespace OV
