#pragma once

// What a live channel's callback received, frame by frame, for tests that
// wait for frames to come (or to come back).

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include <ov/contracts.h>

namespace rtsptest {

struct LoggedFrame {
    std::vector<uint8_t> bytes;
    int32_t kind;
    int64_t time;
    int32_t key;
    int32_t streamType;
    std::chrono::steady_clock::time_point arrival;
};

class FrameLog {
public:
    OV::FrameCallback Callback() {
        return [this](OV::StreamFrame* f) {
            LoggedFrame logged{std::vector<uint8_t>(f->data, f->data + f->size),
                               f->kind,
                               f->time,
                               f->key,
                               f->streamType,
                               std::chrono::steady_clock::now()};
            std::lock_guard<std::mutex> lock(mutex_);
            frames_.push_back(std::move(logged));
            changed_.notify_all();
        };
    }
    // False when fewer than `count` frames have come within `wait`.
    bool WaitFor(std::size_t count, std::chrono::seconds wait = std::chrono::seconds(60)) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, wait, [&] { return frames_.size() >= count; });
    }
    std::size_t Count() {
        std::lock_guard<std::mutex> lock(mutex_);
        return frames_.size();
    }
    std::vector<LoggedFrame> Frames() {
        std::lock_guard<std::mutex> lock(mutex_);
        return frames_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<LoggedFrame> frames_;
};

}  // namespace rtsptest
