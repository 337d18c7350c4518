/*
 * Parses --speed into a float factor and maps it to the players' power-of-two steps and their
 * label.
 */
#include "speed_option.h"

#include <cmath>
#include <cstdlib>

namespace ovctl {

std::optional<float> speedFactor(Args& args) {
    const std::optional<std::string> text = args.value("--speed");
    if (!text) {
        return std::nullopt;
    }
    char* end = nullptr;
    const float s = std::strtof(text->c_str(), &end);
    if (text->empty() || *end != '\0' || !std::isfinite(s) || s < 1.0f / 16 || s > 16) {
        throw UsageError("--speed wants a factor from 0.0625 to 16, not \"" + *text + "\"");
    }
    return s;
}

int speedSteps(float factor) {
    // Rounds log2 of the factor: 3 gives 1.58, so 2 steps, "4x"; 0.3 gives -1.74, so -2 steps,
    // "1/4x".
    return static_cast<int>(std::lround(std::log2(factor)));
}

std::string speedText(int steps) {
    return steps >= 0 ? std::to_string(1 << steps) + "x" : "1/" + std::to_string(1 << -steps) + "x";
}

}  // namespace ovctl
