#include "download_job.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace dhsim {
namespace {

// Bytes written between two short rests: a download takes a moment, so that
// its position can be watched growing.
const uint64_t kBurst = 256 * 1024;

}  // namespace

struct DownloadJob::State {
    RangeCursor range;
    std::FILE* file = nullptr;
    uint64_t total = 0;
    std::atomic<uint64_t> written{0};
    std::atomic<bool> stopping{false};
    std::atomic<bool> complete{false};
    std::atomic<bool> failed{false};
    std::mutex mutex;  // guards thread
    std::thread thread;

    explicit State(RangeCursor r) : range(std::move(r)), total(rangeBytes(range)) {}

    void run() {
        bool ok = true;
        RangeCursor::Block block;
        uint64_t sinceRest = 0;
        while (ok && !stopping && range.next(block)) {
            ok = std::fwrite(block.data, 1, block.size, file) == block.size;
            if (ok) {
                written += block.size;
            }
            sinceRest += block.size;
            if (sinceRest >= kBurst) {
                sinceRest = 0;
                std::fflush(file);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        const bool closed = std::fclose(file) == 0;
        file = nullptr;
        if (stopping) {
            return;
        }
        // complete only once every byte reached the disk
        complete = ok && closed;
        failed = !complete;
    }
};

DownloadJob::DownloadJob(RangeCursor range, const std::string& path)
    : state_(std::make_shared<State>(std::move(range))) {
    state_->file = std::fopen(path.c_str(), "wb");
    if (state_->file == nullptr) {
        throw std::runtime_error("cannot create \"" + path + "\"");
    }
}

DownloadJob::~DownloadJob() {
    stop();
    if (state_->file != nullptr) {
        std::fclose(state_->file);
    }
}

void DownloadJob::start() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->thread.joinable() || state_->file == nullptr) {
        return;
    }
    State* state = state_.get();
    state_->thread = std::thread([state] { state->run(); });
}

void DownloadJob::stop() {
    state_->stopping = true;
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        thread = std::move(state_->thread);
    }
    if (thread.joinable()) {
        thread.join();
    }
}

uint64_t DownloadJob::total() const {
    return state_->total;
}

uint64_t DownloadJob::written() const {
    return state_->written;
}

bool DownloadJob::complete() const {
    return state_->complete;
}

bool DownloadJob::failed() const {
    return state_->failed;
}

}  // namespace dhsim
