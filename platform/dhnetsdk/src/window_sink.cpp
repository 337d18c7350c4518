/*
 * Draws a play's DHAV blocks into a caller's window through one live-mode player engine. open sets
 * the engine up and starts it, and input feeds it, retrying while its buffer is full. capture
 * saves the picture on show as a JPEG file. The sound switch is only stored, under its own mutex.
 */
#include "window_sink.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace dhsim {
namespace {

// Room for a few seconds of a recorder's main stream.
const std::size_t kStreamBuffer = 4 * 1024 * 1024;
// A full buffer is offered the data again this often, this many times.
const std::chrono::milliseconds kFullPause(5);
// With the 5 ms pause, 200 tries let input wait about one second before it drops a block.
const int kFullRetries = 200;

}  // namespace

std::unique_ptr<WindowSink> WindowSink::open(uintptr_t window) {
    std::unique_ptr<WindowSink> sink(new WindowSink());
    if (!sink->player_.setFraming(ovplay::Framing::Dhav) || !sink->player_.setOpenMode(ovplay::OpenMode::Live) ||
        !sink->player_.openStream(nullptr, 0, kStreamBuffer) || !sink->player_.play(ovplay::WindowId(window))) {
        return nullptr;
    }
    return sink;
}

bool WindowSink::input(const uint8_t* data, std::size_t size) {
    for (int i = 0; i < kFullRetries; ++i) {
        if (player_.inputData(data, size)) {
            return true;
        }
        std::this_thread::sleep_for(kFullPause);
    }
    return false;
}

bool WindowSink::capture(const std::string& path) const {
    ovplay::JpegPicture jpeg;
    if (!player_.captureJpeg(&jpeg) || jpeg.bytes.empty()) {
        return false;
    }
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        return false;
    }
    const bool written = std::fwrite(jpeg.bytes.data(), 1, jpeg.bytes.size(), out) == jpeg.bytes.size();
    // fclose runs even after a short write, so the file is closed either way; either failure gives
    // false.
    return std::fclose(out) == 0 && written;
}

void WindowSink::sound(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    sound_ = on;
}

bool WindowSink::soundOn() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sound_;
}

int64_t WindowSink::picturesShown() const {
    return player_.stats().picturesShown;
}

}  // namespace dhsim
