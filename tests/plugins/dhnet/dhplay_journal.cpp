/*
 * Helpers for reading the player simulation. AllPlayerCalls copies every readable journal entry,
 * skipping failed reads. PlayerCalls keeps the lines that begin with one of the given names
 * followed by "(". ClipStream packs the clip once, in a function-local static. WaitShown polls a
 * port's counters until enough pictures were shown or the wait runs out.
 */
#include "dhplay_journal.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include <dhplay/dhplay_sim_control.h>

#include "dhav_clip.h"
#include "player_clip.h"

namespace dahuatest {

std::vector<std::string> AllPlayerCalls() {
    std::vector<std::string> lines;
    char line[1024];
    for (int32_t i = 0; i < DhPlaySim_JournalCount(); ++i) {
        if (DhPlaySim_JournalEntry(i, line, sizeof line) >= 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

std::vector<std::string> PlayerCalls(const std::vector<std::string>& functions) {
    std::vector<std::string> lines;
    for (const std::string& line : AllPlayerCalls()) {
        for (const std::string& f : functions) {
            // A name listed twice adds its lines twice.
            if (line.compare(0, f.size() + 1, f + "(") == 0) {
                lines.push_back(line);
            }
        }
    }
    return lines;
}

const std::vector<uint8_t>& ClipStream() {
    static const std::vector<uint8_t> stream = dhavtest::packDhav(playertest::clipUnits());
    return stream;
}

bool WaitShown(int32_t port, int64_t count) {
    return playertest::waitUntil([&] {
        DhPlaySimPortStats stats{};
        // A port the stats call fails for counts as not yet shown, so the wait runs out and gives
        // false.
        return DhPlaySim_PortStats(port, &stats) == 0 && stats.picturesShown >= count;
    });
}

}  // namespace dahuatest
