#include <ov/vendorsim/file_download.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace vendorsim {
namespace {

// Bytes written between two short rests: a download takes a moment, so that
// its position can be watched growing.
const uint64_t kBurst = 256 * 1024;

}  // namespace

struct FileDownload::State {
    NextBlock next;
    uint64_t total;
    int64_t breakAfter;
    std::FILE* file = nullptr;
    std::atomic<uint64_t> written{0};
    std::atomic<bool> stopping{false};
    std::atomic<bool> complete{false};
    std::atomic<bool> failed{false};
    std::mutex mutex;  // guards thread
    std::thread thread;

    State(NextBlock n, uint64_t t, int64_t b) : next(std::move(n)), total(t), breakAfter(b) {}

    bool write(const uint8_t* data, std::size_t size) {
        if (breakAfter >= 0 && written + size > uint64_t(breakAfter)) {
            return false;
        }
        if (std::fwrite(data, 1, size, file) != size) {
            return false;
        }
        written += size;
        return true;
    }

    void run() {
        bool ok = true;
        const uint8_t* data = nullptr;
        std::size_t size = 0;
        uint64_t sinceRest = 0;
        while (ok && !stopping && next(data, size)) {
            ok = write(data, size);
            sinceRest += size;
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

FileDownload::FileDownload(NextBlock next, uint64_t total, const std::string& path, int64_t breakAfter)
    : state_(std::make_shared<State>(std::move(next), total, breakAfter)) {
    state_->file = std::fopen(path.c_str(), "wb");
    if (state_->file == nullptr) {
        throw std::runtime_error("cannot create \"" + path + "\"");
    }
}

FileDownload::~FileDownload() {
    stop();
    if (state_->file != nullptr) {
        std::fclose(state_->file);
    }
}

void FileDownload::start() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->thread.joinable() || state_->file == nullptr) {
        return;
    }
    State* state = state_.get();
    state_->thread = std::thread([state] { state->run(); });
}

void FileDownload::stop() {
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

uint64_t FileDownload::total() const {
    return state_->total;
}

uint64_t FileDownload::written() const {
    return state_->written;
}

bool FileDownload::complete() const {
    return state_->complete;
}

bool FileDownload::failed() const {
    return state_->failed;
}

}  // namespace vendorsim
