#pragma once

// A bound on live frames waiting somewhere (a client's queue, the hand-over
// from a device's thread to the server's). Once it is full frames are dropped
// up to the next key frame: a frame that refers to a lost one is no use.
// Not thread-safe: its owner guards it.

#include <cstddef>

namespace smssim {

class FrameBudget {
public:
    FrameBudget(std::size_t maxFrames, std::size_t maxBytes) : maxFrames_(maxFrames), maxBytes_(maxBytes) {}

    void setLimits(std::size_t maxFrames, std::size_t maxBytes) {
        maxFrames_ = maxFrames;
        maxBytes_ = maxBytes;
    }
    enum class Admission {
        Taken,     // the frame may wait, counted until released
        Skipped,   // dropped on the way to a key frame
        Overflow,  // dropped for want of room: a loss
    };
    Admission admit(std::size_t bytes, bool key);
    // Counted whatever the bound: frames that must never be dropped.
    void add(std::size_t bytes);
    void release(std::size_t bytes);
    void clear();
    // Drops frames up to the next key frame, without counting them as losses.
    void skipToKey() { skipping_ = true; }

    std::size_t frames() const { return frames_; }
    std::size_t bytes() const { return bytes_; }

private:
    std::size_t maxFrames_;
    std::size_t maxBytes_;
    std::size_t frames_ = 0;
    std::size_t bytes_ = 0;
    bool skipping_ = false;
};

}  // namespace smssim
