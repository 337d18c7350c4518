/*
 * Keeps a running base so that relative times never step back.
 */
#include "pts_check.h"

namespace hik {

int64_t PtsCheck::Relative(int64_t time) {
    if (!seen_) {
        seen_ = true;
        base_ = time;
        last_ = time;
    }
    if (last_ > time) {
        // For example, with base 1000, last 5000 and a new time of 2000, the base becomes -2040.
        // The result is then 4040, which is 40 after the previous 4000.
        base_ = time - (last_ - base_) - 40;
    }
    last_ = time;
    return time - base_;
}

}  // namespace hik
