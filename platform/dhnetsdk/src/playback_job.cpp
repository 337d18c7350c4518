/*
 * Replays a recording range on a delivery thread, pacing blocks by their time stamps while callers
 * pause, step, change speed or seek. Each control method changes the shared State under its mutex
 * and then wakes the thread. run copies the next block under the lock, waits in waitFor until the
 * block is due, and delivers it outside the lock. Whenever the timing changes, the pace is
 * restarted from the last shown time, so later due times count from that moment. The State is held
 * by a shared pointer, which is also handed to startDelivery.
 */
#include "playback_job.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <ov/vendorsim/playback_pace.h>
#include <ov/vendorsim/stop_delivery.h>
#include <ov/vendorsim/stream_pump.h>

namespace dhsim {

struct PlaybackJob::State {
    RangeCursor range;
    // The range as first given; seeks cut new ranges out of it, so every offset counts from its
    // begin.
    const RangeCursor whole;
    bool realTime;
    Receiver receiver;
    Progress progress;

    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    bool paused = false;
    int32_t stepsLeft = 0;  // frames a paused playback still lets go
    bool seeked = false;
    bool started = false;
    bool finished = false;
    // restarted from the frame shown now whenever the speed, a pause or a seek changes
    vendorsim::PlaybackPace pace;
    int64_t shownMs = 0;
    int64_t sent = 0;
    std::thread thread;
    std::thread::id threadId;

    State(RangeCursor r, bool rt, Receiver rc, Progress p)
        : range(r),
          whole(std::move(r)),
          realTime(rt),
          receiver(std::move(rc)),
          progress(std::move(p)),
          shownMs(whole.fromMs()) {}

    // False when stopped while waiting, or when a seek replaced the range.
    bool waitFor(int64_t atMs) {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            if (stopping || seeked) {
                return false;
            }
            // A pause with no steps pending sleeps until a control call notifies. The loop then
            // checks stop and seek again before anything else.
            if (paused && stepsLeft == 0) {
                wake.wait(lock);
                continue;
            }
            const auto due = pace.due(atMs);
            // A step releases its frame at once, whatever its due time. With realTime false,
            // blocks go out without waiting for the clock.
            if (paused || !realTime || vendorsim::PlaybackPace::Clock::now() >= due) {
                if (paused) {
                    // Each released frame uses up one counted step, so two step calls let two
                    // frames go.
                    --stepsLeft;
                }
                return true;
            }
            wake.wait_until(lock, due);
        }
    }

    // `scratch` is the block's own copy: a seek may replace the range, and
    // with it the bytes a block points into, while the receiver runs; the
    // receiver may also write into it.
    void deliver(std::vector<uint8_t>& scratch, int64_t atMs) {
        try {
            if (receiver) {
                // The size is narrowed to uint32_t for the receiver's signature.
                receiver(scratch.data(), uint32_t(scratch.size()));
            }
            if (progress) {
                // Both figures are whole seconds from the range's begin. A 90 s range delivering
                // its block at 45.9 s reports 90 and 45.
                progress(uint32_t((whole.toMs() - whole.fromMs()) / 1000), uint32_t((atMs - whole.fromMs()) / 1000));
            }
        } catch (...) {
            // An exception from the caller's callbacks is counted rather than ending the thread;
            // DhSim_EscapedExceptions reports that count.
            vendorsim::StreamPump::noteEscapedException();
        }
    }

    void run() {
        for (;;) {
            RangeCursor::Block block;
            bool more = false;
            std::vector<uint8_t> bytes;
            {
                std::lock_guard<std::mutex> lock(mutex);
                // seeked is cleared under the same lock that reads the range. Any later seek is
                // therefore caught by waitFor, which drops this block.
                seeked = false;
                more = range.next(block);
                if (more) {
                    bytes.assign(block.data, block.data + block.size);
                }
            }
            if (!more) {
                return;
            }
            if (!waitFor(block.atMs)) {
                std::lock_guard<std::mutex> lock(mutex);
                if (stopping) {
                    return;
                }
                continue;  // a seek: the range starts again where it points
            }
            deliver(bytes, block.atMs);
            std::lock_guard<std::mutex> lock(mutex);
            // shownMs moves only after delivery, so pace restarts and time queries use the last
            // frame actually handed over.
            shownMs = block.atMs;
            ++sent;
        }
    }
};

PlaybackJob::PlaybackJob(RangeCursor range, bool realTime, Receiver receiver, Progress progress)
    : state_(std::make_shared<State>(std::move(range), realTime, std::move(receiver), std::move(progress))) {}

PlaybackJob::~PlaybackJob() {
    stop();
}

void PlaybackJob::start() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // A second start, or a start after stop, does nothing.
    if (state_->started || state_->stopping) {
        return;
    }
    state_->started = true;
    // Anchoring the pace at shownMs before the thread starts makes block time stamps count from
    // this moment.
    state_->pace.restart(state_->shownMs);
    vendorsim::startDelivery(state_);
}

void PlaybackJob::stop() {
    State& state = *state_;
    // stopDelivery sets stopping through the lambda; waitFor and run check that flag each time
    // they wake.
    vendorsim::stopDelivery(state, [&state] { state.stopping = true; });
}

void PlaybackJob::pause(bool paused) {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->paused = paused;
        // Pausing or resuming drops any pending steps. The restart keeps a resumed playback from
        // rushing to catch up on the time spent paused.
        state_->stepsLeft = 0;
        state_->pace.restart(state_->shownMs);
    }
    state_->wake.notify_all();
}

bool PlaybackJob::faster() {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        // When the pace has no faster step left, this returns false and wakes nobody.
        if (!state_->pace.faster(state_->shownMs)) {
            return false;
        }
    }
    state_->wake.notify_all();
    return true;
}

bool PlaybackJob::slower() {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (!state_->pace.slower(state_->shownMs)) {
            return false;
        }
    }
    state_->wake.notify_all();
    return true;
}

void PlaybackJob::normalSpeed() {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->pace.normal(state_->shownMs);
        // Normal speed also ends a pause or single stepping.
        state_->paused = false;
        state_->stepsLeft = 0;
    }
    state_->wake.notify_all();
}

int32_t PlaybackJob::speedStep() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->pace.step();
}

void PlaybackJob::step() {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        // A step pauses the playback and lets exactly one more frame go; waitFor uses it up.
        state_->paused = true;
        ++state_->stepsLeft;
    }
    state_->wake.notify_all();
}

void PlaybackJob::seek(int64_t offsetMs) {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        // The new range is cut from the whole one. An offset of 30000 on a range whose fromMs is
        // 5000 starts the new range at 35000.
        state_->range = state_->whole.from(state_->whole.fromMs() + offsetMs);
        state_->shownMs = state_->range.fromMs();
        // seeked makes a waiting waitFor give up its block, and run then reads from the new range.
        state_->seeked = true;
        state_->pace.restart(state_->shownMs);
    }
    state_->wake.notify_all();
}

int64_t PlaybackJob::shownMs() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->shownMs;
}

int64_t PlaybackJob::fromMs() const {
    // whole is const after construction, so no lock is needed to read it.
    return state_->whole.fromMs();
}

int64_t PlaybackJob::toMs() const {
    return state_->whole.toMs();
}

int64_t PlaybackJob::framesSent() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->sent;
}

bool PlaybackJob::finished() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->finished;
}

}  // namespace dhsim
