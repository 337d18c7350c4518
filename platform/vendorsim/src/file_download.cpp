#include <ov/vendorsim/file_download.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace vendorsim {
namespace {

// Bytes written between two short rests: a download takes a moment, so that
// its position can be watched growing. A long one rests no more often than
// kMostRests times, so that it still ends within seconds.
const uint64_t kBurst = 256 * 1024;
const uint64_t kMostRests = 500;

}  // namespace

struct FileDownload::State {
    NextBlock next;
    uint64_t total;
    int64_t breakAfter;
    int fd = -1;
    std::atomic<uint64_t> written{0};
    std::atomic<bool> stopping{false};
    std::atomic<bool> complete{false};
    std::atomic<bool> failed{false};
    std::atomic<bool> failureTold{false};
    std::mutex mutex;  // guards thread
    std::thread thread;

    State(NextBlock n, uint64_t t, int64_t b) : next(std::move(n)), total(t), breakAfter(b) {}

    // Unbuffered, so that written() counts what the file took and a full
    // disk is seen at the block that meets it, not at a later flush.
    bool write(const uint8_t* data, std::size_t size) {
        if (breakAfter >= 0 && written + size > uint64_t(breakAfter)) {
            return false;
        }
        while (size > 0) {
            const ssize_t n = ::write(fd, data, size);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return false;
            }
            written += uint64_t(n);
            data += n;
            size -= std::size_t(n);
        }
        return true;
    }

    void run() {
        const uint64_t burst = std::max(kBurst, total / kMostRests);
        bool ok = true;
        const uint8_t* data = nullptr;
        std::size_t size = 0;
        uint64_t sinceRest = 0;
        while (ok && !stopping && next(data, size)) {
            ok = write(data, size);
            sinceRest += size;
            if (ok && sinceRest >= burst) {
                sinceRest = 0;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        const bool closed = ::close(fd) == 0;
        fd = -1;
        if (stopping) {
            return;
        }
        // complete only once every byte reached the file
        complete = ok && closed;
        failed = !complete;
    }
};

FileDownload::FileDownload(NextBlock next, uint64_t total, const std::string& path, int64_t breakAfter)
    : state_(std::make_shared<State>(std::move(next), total, breakAfter)) {
    state_->fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (state_->fd < 0) {
        throw std::runtime_error("cannot create \"" + path + "\"");
    }
}

FileDownload::~FileDownload() {
    stop();
    if (state_->fd >= 0) {
        ::close(state_->fd);
    }
}

void FileDownload::start() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->thread.joinable() || state_->fd < 0) {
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

FileDownload::Report FileDownload::report() {
    if (state_->complete) {
        return Report::Complete;
    }
    if (state_->failed && state_->failureTold.exchange(true)) {
        return Report::Failed;
    }
    return Report::Running;
}

}  // namespace vendorsim
