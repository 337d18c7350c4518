#include <ov/vendorsim/stream_pump.h>

#include <ov/vendorsim/stop_delivery.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace vendorsim {
namespace {

std::atomic<int64_t> g_escaped{0};

// Block sizes: mostly a few kilobytes, now and then a handful of bytes, so a
// consumer meets units cut anywhere, even inside a start code.
class ChunkSizes {
public:
    explicit ChunkSizes(uint32_t seed) : x_(seed | 1u) {}
    std::size_t next() {
        x_ ^= x_ << 13;
        x_ ^= x_ >> 17;
        x_ ^= x_ << 5;
        return (x_ & 7) == 0 ? 1 + (x_ >> 8) % 64 : 512 + (x_ >> 8) % 7681;
    }

private:
    uint32_t x_;
};

}  // namespace

struct StreamPump::State {
    std::shared_ptr<const PacedStream> source;
    bool realTime;
    uint32_t seed;
    Receiver receiver;

    std::mutex mutex;
    std::condition_variable wake;
    std::atomic<bool> stopping{false};
    std::atomic<int64_t> delivered{0};
    // Under mutex. The handle goes to whichever stop() comes first; the id
    // stays, so a later stop() can tell the pump's own thread from another.
    std::thread thread;
    std::thread::id threadId;
    bool started = false;
    bool finished = false;
    std::vector<uint8_t> scratch;

    void deliver(uint32_t type, const uint8_t* data, std::size_t size) {
        // The receiver gets a copy: it may write into its block, and the file
        // image is shared by every play of that stream.
        scratch.assign(data, data + size);
        ++delivered;
        try {
            receiver(type, scratch.data(), uint32_t(size));
        } catch (...) {
            ++g_escaped;
        }
    }

    // False when stopped while waiting.
    bool waitUntil(std::chrono::steady_clock::time_point due) {
        std::unique_lock<std::mutex> lock(mutex);
        return !wake.wait_until(lock, due, [this] { return stopping.load(); });
    }

    void run() {
        const PacedStream& s = *source;
        if (s.headerSize() > 0) {
            deliver(1, s.header(), s.headerSize());
        }
        ChunkSizes sizes(seed);
        const auto t0 = std::chrono::steady_clock::now();
        for (int64_t pass = 0;; ++pass) {
            std::size_t pos = 0;
            while (pos < s.bodySize()) {
                if (stopping) {
                    return;
                }
                std::size_t size = std::min(sizes.next(), s.bodySize() - pos);
                if (realTime) {
                    // a block leaves once the last unit it touches is due
                    const int64_t dueMs = pass * s.loopMs() + s.dueMs(s.unitAt(pos + size - 1));
                    if (!waitUntil(t0 + std::chrono::milliseconds(dueMs))) {
                        return;
                    }
                } else {
                    std::this_thread::yield();
                }
                deliver(2, s.body() + pos, size);
                pos += size;
            }
        }
    }
};

StreamPump::StreamPump(std::shared_ptr<const PacedStream> source, bool realTime, uint32_t seed, Receiver receiver)
    : state_(std::make_shared<State>()) {
    state_->source = std::move(source);
    state_->realTime = realTime;
    state_->seed = seed;
    state_->receiver = std::move(receiver);
}

StreamPump::~StreamPump() {
    stop();
}

void StreamPump::start() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->started) {
        return;
    }
    state_->started = true;
    startDelivery(state_);
}

void StreamPump::stop() {
    State& state = *state_;
    stopDelivery(state, [&state] { state.stopping = true; });
}

int64_t StreamPump::delivered() const {
    return state_->delivered;
}

int64_t StreamPump::escapedExceptions() {
    return g_escaped;
}

void StreamPump::noteEscapedException() {
    ++g_escaped;
}

}  // namespace vendorsim
