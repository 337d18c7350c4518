#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include <ov/player/player.h>

namespace dhsim {

// A play drawn into a window by the player engine, as the vendor library
// does for a play given a window. The play paces what it hands over (at its
// speed, or held while paused), so the engine shows each picture as it comes,
// as for a live stream.
class WindowSink {
public:
    // Null when the engine refuses the window.
    static std::unique_ptr<WindowSink> open(uintptr_t window);
    WindowSink(const WindowSink&) = delete;
    WindowSink& operator=(const WindowSink&) = delete;

    // Waits a little while the engine's buffer is full; false when it still
    // refuses the data (a picture is then skipped, as a late one would be).
    bool input(const uint8_t* data, std::size_t size);
    // The picture shown as a JPEG file; false before the first picture.
    bool capture(const std::string& path) const;
    // These machines have no sound output: the switch is kept.
    void sound(bool on);
    bool soundOn() const;
    int64_t picturesShown() const;

private:
    WindowSink() = default;

    ovplay::Player player_;
    mutable std::mutex mutex_;
    bool sound_ = false;
};

}  // namespace dhsim
