#pragma once

// The options of the benchmarks that count how many channels keep their
// rate: --seconds per step (at least 4, so the warm-up leaves a measure),
// --max-channels, --tries per step. Unknown words are passed over.

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace ovbench {

struct ChannelBenchArgs {
    int seconds;
    int maxChannels;
    int tries;
};

inline ChannelBenchArgs parseChannelBenchArgs(int argc, char** argv, ChannelBenchArgs args) {
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seconds") == 0) {
            args.seconds = std::max(4, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--max-channels") == 0) {
            args.maxChannels = std::max(1, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--tries") == 0) {
            args.tries = std::max(1, std::atoi(argv[i + 1]));
        }
    }
    return args;
}

}  // namespace ovbench
