/*
 * Reads the PlayCtrl simulator's journal as text lines filtered by function name. It builds the
 * shared recorder stream of encoded pictures and polls a port until enough pictures have been
 * shown. PictureStream is built on first use and reused by every later caller in the process.
 */
#include "playctrl_journal.h"

#include <chrono>
#include <thread>

#include <playctrl/playctrl_sim_control.h>
#include <pstest/media_sample.h>
#include <pstest/ps_builder.h>

namespace hiktest {

std::vector<std::string> PlayerCalls(const std::vector<std::string>& functions) {
    std::vector<std::string> lines;
    const int32_t count = PlayCtrlSim_JournalCount();
    for (int32_t i = 0; i < count; ++i) {
        // The first call, with a null buffer, only asks for the length. The second fills a buffer
        // one byte larger for the terminating NUL, which pop_back removes. An entry with a
        // negative length, or whose length changes between the two calls, is skipped.
        const int32_t length = PlayCtrlSim_JournalEntry(i, nullptr, 0);
        std::string line(std::size_t(length < 0 ? 0 : length) + 1, '\0');
        if (length < 0 || PlayCtrlSim_JournalEntry(i, &line[0], int32_t(line.size())) != length) {
            continue;
        }
        line.pop_back();
        for (const std::string& f : functions) {
            // The name must be followed by "(", so a function whose name is a prefix of another's
            // does not match the longer one.
            if (line.compare(0, f.size() + 1, f + "(") == 0) {
                lines.push_back(line);
            }
        }
    }
    return lines;
}

const std::vector<uint8_t>& PictureStream() {
    // A static local is initialised once, even when several threads call at the same time.
    static const std::vector<uint8_t> stream = [] {
        pstest::VideoParams params;
        params.frames = kPictureStreamFrames;
        std::vector<pstest::PsFrame> frames;
        for (const pstest::AccessUnit& unit : pstest::encodeVideo(params)) {
            // frames.size() is the index of the picture being added, so picture 0 gets 1000 ms and
            // picture 1 gets 1040 ms: 25 pictures a second.
            frames.push_back(pstest::PsFrame{1000 + 40 * int64_t(frames.size()), unit.bytes, unit.key});
        }
        return pstest::MakeHikStream(frames);
    }();
    return stream;
}

bool WaitShown(int32_t port, int64_t count) {
    // 6000 tries of 5 ms bound the wait at about 30 seconds.
    for (int i = 0; i < 6000; ++i) {
        PlayCtrlSimPortStats stats{};
        if (PlayCtrlSim_PortStats(port, &stats) == 0 && stats.picturesShown >= count) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

}  // namespace hiktest
