#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace hiksim {

// A playback drawn into a window through the player library, as the vendor
// library does for a playback given a window: the player paces the pictures,
// so the stream is fed as fast as it takes it.
class WindowSink {
public:
    // Null when the player refuses the stream or the window.
    static std::unique_ptr<WindowSink> open(uintptr_t window, const uint8_t* header);
    ~WindowSink();
    WindowSink(const WindowSink&) = delete;
    WindowSink& operator=(const WindowSink&) = delete;

    // Waits while the player's buffer is full; false when it refused the data
    // or `stopping` was set meanwhile.
    bool input(const uint8_t* data, std::size_t size, const std::atomic<bool>& stopping);
    void pause(bool paused);
    void faster();
    void slower();
    void normalSpeed();
    // Stream time from the first picture shown to the one shown now, ms.
    int64_t playedMs() const;
    bool capture(const std::string& path) const;
    bool sound(bool on);

private:
    explicit WindowSink(int32_t port, uintptr_t window) : port_(port), window_(window) {}
    int32_t port_;
    uintptr_t window_;
};

}  // namespace hiksim
