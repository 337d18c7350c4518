#include "window_sink.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <playctrl/play_m4.h>

namespace hiksim {
namespace {

// What the vendor's player asks for a recorded stream.
const uint32_t kStreamBuffer = 20971520;
const std::chrono::milliseconds kFullPause(5);
// What the vendor's library gives the player for a captured picture: a
// 1920x1080 picture's RGB size, more than any JPEG of it takes.
const uint32_t kJpegBuffer = 3110400;

}  // namespace

std::unique_ptr<WindowSink> WindowSink::open(uintptr_t window, const uint8_t* header) {
    int32_t port = -1;
    if (header == nullptr || !PlayM4_GetPort(&port)) {
        return nullptr;
    }
    if (!PlayM4_SetStreamOpenMode(port, PLAYM4_STREAM_FILE) ||
        !PlayM4_OpenStream(port, header, PLAYM4_HEADER_SIZE, kStreamBuffer)) {
        PlayM4_FreePort(port);
        return nullptr;
    }
    std::unique_ptr<WindowSink> sink(new WindowSink(port, window));
    if (!PlayM4_Play(port, window)) {
        return nullptr;
    }
    return sink;
}

WindowSink::~WindowSink() {
    PlayM4_Stop(port_);
    PlayM4_CloseStream(port_);
    PlayM4_FreePort(port_);
}

bool WindowSink::input(const uint8_t* data, std::size_t size, const std::atomic<bool>& stopping) {
    while (!stopping) {
        if (PlayM4_InputData(port_, data, uint32_t(size))) {
            return true;
        }
        if (PlayM4_GetLastError(port_) != PLAYM4_BUF_OVER) {
            return false;
        }
        std::this_thread::sleep_for(kFullPause);
    }
    return false;
}

void WindowSink::pause(bool paused) {
    PlayM4_Pause(port_, paused ? 1 : 0);
}

void WindowSink::faster() {
    PlayM4_Fast(port_);
}

void WindowSink::slower() {
    PlayM4_Slow(port_);
}

void WindowSink::normalSpeed() {
    PlayM4_Play(port_, window_);
}

int64_t WindowSink::playedMs() const {
    return int64_t(PlayM4_GetPlayedTimeEx(port_));
}

bool WindowSink::capture(const std::string& path) const {
    // one call with room for any picture: asked for its size first, a live
    // play's picture could change (and grow) before it is taken
    std::vector<uint8_t> jpeg(kJpegBuffer);
    uint32_t size = 0;
    if (!PlayM4_GetJPEG(port_, jpeg.data(), uint32_t(jpeg.size()), &size) || size == 0) {
        return false;
    }
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        return false;
    }
    const bool written = std::fwrite(jpeg.data(), 1, size, out) == size;
    return std::fclose(out) == 0 && written;
}

bool WindowSink::sound(bool on) {
    return (on ? PlayM4_PlaySoundShare(port_) : PlayM4_StopSoundShare(port_)) != 0;
}

}  // namespace hiksim
