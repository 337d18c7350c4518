/*
 * Turns whole-second analyzer times into non-decreasing millisecond frame times.
 */
#include "analyzer_clock.h"

namespace dahua {

int64_t AnalyzerClock::Next(uint32_t seconds) {
    const int64_t t = int64_t(seconds) * 1000;
    if (!started_) {
        started_ = true;
        first_ = t;
        last_ = t;
        repeat_ = 0;
    } else if (t == last_) {
        ++repeat_;
    } else {
        if (t < last_) {
            // After a step back the new second continues 40 ms on: e.g. lastOut_ 5000 and t 1000
            // give first_ -4040 and out 5040.
            first_ = t - (lastOut_ + 40);
        }
        repeat_ = 0;
        last_ = t;
    }
    int64_t out = repeat_ * 40 + t - first_;
    if (out < lastOut_) {
        out = lastOut_;
    }
    lastOut_ = out;
    return out;
}

}  // namespace dahua
