#pragma once

namespace ovctl {

// Single key presses from a terminal on standard input, without echo or
// waiting for Enter, while it lives; the terminal is restored afterwards.
// Without a terminal there are no keys.
class KeyInput {
public:
    KeyInput();
    ~KeyInput();
    KeyInput(const KeyInput&) = delete;
    KeyInput& operator=(const KeyInput&) = delete;

    // The next key pressed, or -1 when none is waiting.
    int next();

private:
    bool active_ = false;
    struct Saved;
    Saved* saved_ = nullptr;
};

}  // namespace ovctl
