#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "recordings.h"

namespace dhsim {

// Plays a time range of a recorder from a thread of its own: the frames at the
// pace of their clock times the playback speed (or as fast as taken), one
// frame a block, to a data receiver; ending at the range's end.
class PlaybackJob {
public:
    typedef std::function<void(uint8_t* data, uint32_t size)> Receiver;
    // seconds of the range and seconds played, after each frame
    typedef std::function<void(uint32_t total, uint32_t done)> Progress;

    PlaybackJob(RangeCursor range, bool realTime, Receiver receiver, Progress progress);
    ~PlaybackJob();  // stops
    PlaybackJob(const PlaybackJob&) = delete;
    PlaybackJob& operator=(const PlaybackJob&) = delete;

    // Once only; later calls do nothing.
    void start();
    // When stop returns the receiver is not running and will not run again,
    // unless it is called from inside the receiver.
    void stop();

    void pause(bool paused);
    // Speed as a power of two, from -4 (1/16) to 4 (16 times); false beyond.
    bool faster();
    bool slower();
    void normalSpeed();
    int32_t speedStep() const;
    // Pauses and lets one more frame go.
    void step();
    // Goes on from the range's begin + offset (clamped to the range).
    void seek(int64_t offsetMs);

    // Recorder time (ms) of the last frame sent; the range's start before the first.
    int64_t shownMs() const;
    int64_t fromMs() const;
    int64_t toMs() const;
    int64_t framesSent() const;
    bool finished() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace dhsim
