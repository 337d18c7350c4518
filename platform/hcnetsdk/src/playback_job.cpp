/*
 * Runs a playback of a recorder's range on its own thread through a State shared by the job and
 * that thread. run sends the stream header as data type 1 and then each block of the range as type
 * 2, waiting between blocks for the pace or a pause, and feeds the window player first when there
 * is one. Control calls change the pace, paused or stopping under State's mutex, then notify wake
 * so a waiting thread checks again.
 */
#include "playback_job.h"

#include "stop_delivery.h"
#include "stream_pump.h"
#include "window_sink.h"

#include <ov/vendorsim/playback_pace.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace hiksim {

struct PlaybackJob::State {
    RangeCursor range;
    bool realTime;
    uintptr_t window;
    Receiver receiver;
    // the player drawing into the window, from the start on
    std::unique_ptr<WindowSink> sink;
    std::atomic<bool> halt{false};  // stopping, for the sink's waits

    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    bool paused = false;
    bool started = false;
    bool finished = false;
    // restarted from the picture shown now whenever the speed or a pause changes
    vendorsim::PlaybackPace pace;
    int64_t shownMs = 0;
    std::thread thread;
    std::thread::id threadId;
    // One buffer is reused for every delivery, so each block copy keeps the capacity already
    // allocated.
    std::vector<uint8_t> scratch;

    State(RangeCursor r, bool rt, uintptr_t w)
        : range(std::move(r)), realTime(rt), window(w), shownMs(range.fromMs()) {}

    void deliver(uint32_t type, const uint8_t* data, std::size_t size) {
        // the receiver may write into its block; the file image is shared
        scratch.assign(data, data + size);
        if (receiver) {
            try {
                receiver(type, scratch.data(), uint32_t(size));
            } catch (...) {
                StreamPump::noteEscapedException();
            }
        }
    }

    // False when stopped while waiting.
    bool waitFor(int64_t atMs) {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            if (stopping) {
                return false;
            }
            if (paused) {
                wake.wait(lock);
                continue;
            }
            // the player paces what it draws
            if (!realTime || sink) {
                return true;
            }
            // The due time comes from the pace for this block's recorder time. A notify from a
            // speed change wakes the wait early, and the loop computes the time again.
            const auto due = pace.due(atMs);
            if (vendorsim::PlaybackPace::Clock::now() >= due) {
                return true;
            }
            wake.wait_until(lock, due);
        }
    }

    void run() {
        const uint8_t* header = range.header();
        if (header != nullptr) {
            // The header goes out once, before any waiting, so it is sent even while the job is
            // paused.
            deliver(1, header, PsSource::kHeaderSize);
        }
        RangeCursor::Block block;
        while (range.next(block)) {
            if (!waitFor(block.atMs)) {
                return;
            }
            // When the player will not take the block, for example after halt, the thread ends
            // without delivering it.
            if (sink && !sink->input(block.data, block.size, halt)) {
                return;
            }
            deliver(2, block.data, block.size);
            std::lock_guard<std::mutex> lock(mutex);
            // shownMs is set under the lock after delivery, because speed changes and pauses
            // restart the pace from it.
            shownMs = block.atMs;
        }
    }
};

PlaybackJob::PlaybackJob(RangeCursor range, bool realTime, uintptr_t window)
    : state_(std::make_shared<State>(std::move(range), realTime, window)) {}

PlaybackJob::~PlaybackJob() {
    stop();
}

void PlaybackJob::setReceiver(Receiver receiver) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // After start the receiver is ignored, so the thread can read it without locking.
    if (!state_->started) {
        state_->receiver = std::move(receiver);
    }
}

void PlaybackJob::start() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->started || state_->stopping) {
        return;
    }
    state_->started = true;
    // The first time, shownMs is still the range's start, so the pace counts from fromMs.
    state_->pace.restart(state_->shownMs);
    if (state_->window != 0) {
        // a stream the player refuses plays on without pictures
        state_->sink = WindowSink::open(state_->window, state_->range.header());
    }
    startDelivery(state_);
}

void PlaybackJob::stop() {
    State& state = *state_;
    // Both flags are set: stopping for waitFor, which reads it under the mutex, and halt for the
    // sink, which checks it without the mutex.
    stopDelivery(state, [&state] {
        state.stopping = true;
        state.halt = true;
    });
}

void PlaybackJob::pause(bool paused) {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (state_->paused == paused) {
            return;
        }
        state_->paused = paused;
        // Restarting from shownMs keeps due times continuous: after resuming, the next block is
        // timed from the last picture sent, not from the original start.
        state_->pace.restart(state_->shownMs);
        if (state_->sink) {
            state_->sink->pause(paused);
        }
    }
    state_->wake.notify_all();
}

bool PlaybackJob::faster() {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        // pace.faster returns false at its limit; then neither the sink nor any waiter is touched.
        if (!state_->pace.faster(state_->shownMs)) {
            return false;
        }
        if (state_->sink) {
            state_->sink->faster();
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
        if (state_->sink) {
            state_->sink->slower();
        }
    }
    state_->wake.notify_all();
    return true;
}

void PlaybackJob::normalSpeed() {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->pace.normal(state_->shownMs);
        if (state_->sink) {
            state_->sink->normalSpeed();
        }
    }
    state_->wake.notify_all();
}

int32_t PlaybackJob::speedStep() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->pace.step();
}

int64_t PlaybackJob::shownMs() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->sink) {
        // the picture on screen, which trails what the player was given
        return state_->range.fromMs() + state_->sink->playedMs();
    }
    return state_->shownMs;
}

bool PlaybackJob::capture(const std::string& path) const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // Returns false when there is no window player.
    return state_->sink && state_->sink->capture(path);
}

bool PlaybackJob::sound(bool on) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->sink && state_->sink->sound(on);
}

bool PlaybackJob::started() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->started;
}

bool PlaybackJob::finished() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->finished;
}

}  // namespace hiksim
