/*
 * Switches the terminal on standard input to non-canonical, non-echo mode for the lifetime of a
 * KeyInput, and polls it for single keys without blocking.
 */
#include "key_input.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace ovctl {

struct KeyInput::Saved {
    termios mode;
};

KeyInput::KeyInput() {
    if (!isatty(STDIN_FILENO)) {
        return;
    }
    saved_ = new Saved;
    if (tcgetattr(STDIN_FILENO, &saved_->mode) != 0) {
        return;
    }
    termios raw = saved_->mode;
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
    // With VMIN and VTIME at 0 a read never waits; the poll in next() tells beforehand whether a
    // byte is there.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    active_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
}

KeyInput::~KeyInput() {
    if (active_) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_->mode);
    }
    delete saved_;
}

int KeyInput::next() {
    if (!active_) {
        return -1;
    }
    pollfd in = {STDIN_FILENO, POLLIN, 0};
    unsigned char key = 0;
    if (poll(&in, 1, 0) != 1 || read(STDIN_FILENO, &key, 1) != 1) {
        return -1;
    }
    return key;
}

}  // namespace ovctl
