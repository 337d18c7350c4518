#include "playback_job.h"

#include "stream_pump.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace hiksim {

typedef std::chrono::steady_clock Clock;

struct PlaybackJob::State {
    RangeCursor range;
    bool realTime;
    Receiver receiver;

    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    bool paused = false;
    bool started = false;
    bool finished = false;
    int32_t speedStep = 0;
    // the pace's anchor: recorder time anchorMs was due at anchorTime
    int64_t anchorMs = 0;
    Clock::time_point anchorTime;
    int64_t shownMs = 0;
    std::thread thread;
    std::thread::id threadId;
    std::vector<uint8_t> scratch;

    State(RangeCursor r, bool rt) : range(std::move(r)), realTime(rt), shownMs(range.fromMs()) {}

    double speed() const { return std::ldexp(1.0, speedStep); }

    // Under mutex: the pace restarts from the picture shown now, so that a
    // change of speed or a pause does not make the stream jump.
    void reanchor() {
        anchorMs = shownMs;
        anchorTime = Clock::now();
    }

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
            if (!realTime) {
                return true;
            }
            const auto due = anchorTime + std::chrono::microseconds(int64_t((atMs - anchorMs) * 1000 / speed()));
            if (Clock::now() >= due) {
                return true;
            }
            wake.wait_until(lock, due);
        }
    }

    void run() {
        const uint8_t* header = range.header();
        if (header != nullptr) {
            deliver(1, header, PsSource::kHeaderSize);
        }
        RangeCursor::Block block;
        while (range.next(block)) {
            if (!waitFor(block.atMs)) {
                return;
            }
            deliver(2, block.data, block.size);
            std::lock_guard<std::mutex> lock(mutex);
            shownMs = block.atMs;
        }
    }
};

PlaybackJob::PlaybackJob(RangeCursor range, bool realTime)
    : state_(std::make_shared<State>(std::move(range), realTime)) {}

PlaybackJob::~PlaybackJob() {
    stop();
}

void PlaybackJob::setReceiver(Receiver receiver) {
    std::lock_guard<std::mutex> lock(state_->mutex);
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
    state_->reanchor();
    std::shared_ptr<State> state = state_;
    state_->thread = std::thread([state] {
        state->run();
        std::lock_guard<std::mutex> lock(state->mutex);
        state->finished = true;
        state->wake.notify_all();
    });
    state_->threadId = state_->thread.get_id();
}

void PlaybackJob::stop() {
    std::thread thread;
    bool own = false;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->stopping = true;
        thread = std::move(state_->thread);
        own = state_->started && state_->threadId == std::this_thread::get_id();
    }
    state_->wake.notify_all();
    if (own) {
        if (thread.joinable()) {
            thread.detach();
        }
        return;
    }
    if (thread.joinable()) {
        thread.join();
        return;
    }
    // another stop took the thread: wait for it to leave the receiver all the same
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->wake.wait(lock, [this] { return !state_->started || state_->finished; });
}

void PlaybackJob::pause(bool paused) {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (state_->paused == paused) {
            return;
        }
        state_->paused = paused;
        state_->reanchor();
    }
    state_->wake.notify_all();
}

bool PlaybackJob::faster() {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (state_->speedStep >= 4) {
            return false;
        }
        ++state_->speedStep;
        state_->reanchor();
    }
    state_->wake.notify_all();
    return true;
}

bool PlaybackJob::slower() {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (state_->speedStep <= -4) {
            return false;
        }
        --state_->speedStep;
        state_->reanchor();
    }
    state_->wake.notify_all();
    return true;
}

void PlaybackJob::normalSpeed() {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->speedStep = 0;
        state_->reanchor();
    }
    state_->wake.notify_all();
}

int32_t PlaybackJob::speedStep() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->speedStep;
}

int64_t PlaybackJob::shownMs() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->shownMs;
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
