/*
 * Bounds the waiting frames by count and by bytes: admit takes a frame or drops it, and after an
 * overflow it drops frames until the next key frame. add counts a frame regardless of the bound,
 * release uncounts one frame, and clear resets both counts but leaves a skip in progress.
 */
#include "frame_budget.h"

namespace smssim {

FrameBudget::Admission FrameBudget::admit(std::size_t bytes, bool key) {
    if (skipping_ && !key) {
        return Admission::Skipped;
    }
    skipping_ = false;
    // nothing waiting: any frame, however large, may go
    const bool room = frames_ == 0 || (frames_ < maxFrames_ && bytes_ + bytes <= maxBytes_);
    if (!room) {
        skipping_ = true;
        return Admission::Overflow;
    }
    add(bytes);
    return Admission::Taken;
}

void FrameBudget::add(std::size_t bytes) {
    frames_ += 1;
    bytes_ += bytes;
}

void FrameBudget::release(std::size_t bytes) {
    // Both counts are clamped at zero, so an extra release cannot wrap them.
    frames_ -= frames_ != 0 ? 1 : 0;
    bytes_ -= bytes <= bytes_ ? bytes : bytes_;
}

void FrameBudget::clear() {
    frames_ = 0;
    bytes_ = 0;
}

}  // namespace smssim
