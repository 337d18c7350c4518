#include "download_job.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace hiksim {
namespace {

// Bytes written between two short rests: a download takes a moment, so that
// its position can be watched growing.
const uint64_t kBurst = 256 * 1024;

}  // namespace

struct DownloadJob::State {
    RangeCursor range;
    std::FILE* file = nullptr;
    int64_t breakAfter;
    uint64_t total = 0;
    std::atomic<uint64_t> written{0};
    std::atomic<bool> stopping{false};
    std::atomic<int32_t> position{0};
    std::mutex mutex;  // guards thread
    std::thread thread;

    State(RangeCursor r, int64_t b) : range(std::move(r)), breakAfter(b) {}

    bool write(const uint8_t* data, std::size_t size) {
        if (breakAfter >= 0 && written + size > uint64_t(breakAfter)) {
            return false;
        }
        if (std::fwrite(data, 1, size, file) != size) {
            return false;
        }
        written += size;
        position = total == 0 ? 0 : int32_t(std::min<uint64_t>(99, written * 100 / total));
        return true;
    }

    void run() {
        bool ok = true;
        if (range.header() != nullptr) {
            ok = write(range.header(), PsSource::kHeaderSize);
        }
        RangeCursor::Block block;
        uint64_t sinceRest = 0;
        while (ok && !stopping && range.next(block)) {
            ok = write(block.data, block.size);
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
        position = ok && closed ? 100 : int32_t(HC_DOWNLOAD_FAILED);
    }
};

DownloadJob::DownloadJob(RangeCursor range, const std::string& path, int64_t breakAfter)
    : state_(std::make_shared<State>(std::move(range), breakAfter)) {
    {
        // the size of the whole range, to tell the position by
        RangeCursor probe = state_->range;
        RangeCursor::Block block;
        uint64_t total = probe.header() != nullptr ? PsSource::kHeaderSize : 0;
        while (probe.next(block)) {
            total += block.size;
        }
        state_->total = total;
    }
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

int32_t DownloadJob::position() const {
    return state_->position;
}

}  // namespace hiksim
