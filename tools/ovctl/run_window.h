#pragma once

// The window a run shows into: one made for the run (--window) or one the
// user names (--wid). The run ends when the user closes the window made for
// it, and when either window goes away from outside (destroyed, its client
// killed, the display lost): there is nothing left to show into.

#include <optional>
#include <string>

#include <ov/contracts.h>
#include <ov/window/top_window.h>

namespace ovctl {

class RunWindow {
public:
    // What a run does when --window finds no X display.
    enum class WithoutDisplay { RunWithout, Fail };

    // Neither --window nor --wid: no window. A --wid that names no window on
    // the display, or --window without one under Fail, throws.
    RunWindow(const char* command, bool own, std::optional<long long> wid, const std::string& title,
              WithoutDisplay withoutDisplay);
    ~RunWindow();
    RunWindow(const RunWindow&) = delete;
    RunWindow& operator=(const RunWindow&) = delete;

    // 0: none.
    OV::WindowHandle handle() const { return handle_; }
    // The window made for the run, 0 for one given.
    ovwin::WindowId own() const { return own_; }

    // True once the run must end for its window; says why on standard error
    // when the window went away from outside.
    bool gone();

private:
    const char* command_;
    ovwin::WindowId own_ = 0;
    OV::WindowHandle handle_ = 0;
};

}  // namespace ovctl
