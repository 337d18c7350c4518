#pragma once

// What a command that runs until told to stop needs around its loop: Ctrl-C
// and SIGTERM noted instead of killing the process, and a window of its own.

#include <csignal>

#include <ov/window/top_window.h>

namespace ovctl {

// While it lives, Ctrl-C and SIGTERM only set interrupted(), so the command
// ends its run normally with its summary.
class InterruptScope {
public:
    InterruptScope();
    ~InterruptScope();
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;

    static bool interrupted();

private:
    struct sigaction oldInt_;
    struct sigaction oldTerm_;
};

// A top-level window made for the run (id 0: none), destroyed with the holder.
class OwnWindow {
public:
    OwnWindow() = default;
    ~OwnWindow() {
        if (id != 0) {
            ovwin::destroyWindow(id);
        }
    }
    OwnWindow(const OwnWindow&) = delete;
    OwnWindow& operator=(const OwnWindow&) = delete;

    ovwin::WindowId id = 0;
};

}  // namespace ovctl
