#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "recordings.h"

namespace hiksim {

// Plays a time range of a recorder from a thread of its own: to a data
// receiver the header once, then the packs at the pace of their clock times
// the playback speed (or as fast as taken), ending at the range's end; given a
// window, into the player drawing there, which then sets the pace.
class PlaybackJob {
public:
    typedef std::function<void(uint32_t dataType, uint8_t* data, uint32_t size)> Receiver;

    PlaybackJob(RangeCursor range, bool realTime, uintptr_t window);
    ~PlaybackJob();  // stops
    PlaybackJob(const PlaybackJob&) = delete;
    PlaybackJob& operator=(const PlaybackJob&) = delete;

    // Before start only; without a receiver the playback runs silently.
    void setReceiver(Receiver receiver);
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

    // Recorder time (ms) of the picture shown in the window, else of the last
    // pack sent; the range's start before the first.
    int64_t shownMs() const;
    // The picture shown in the window as a JPEG file; false without a window.
    bool capture(const std::string& path) const;
    // False without a window.
    bool sound(bool on);
    bool started() const;
    bool finished() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace hiksim
