/*
 * Sets up the window a run draws into. A --wid must name an existing window or the constructor
 * throws; with own, a window is made, and a missing display either throws or is reported before
 * the run goes on without one. gone() is polled during the run: it ends the run on a close request
 * for the made window, or when the window no longer answers.
 */
#include "run_window.h"

#include <cstdio>
#include <stdexcept>

#include "run_scope.h"

namespace ovctl {
namespace {

std::string windowText(OV::WindowHandle id) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(id));
    return text;
}

// A window counts as existing when its size can still be read.
bool exists(OV::WindowHandle id) {
    int32_t width = 0;
    int32_t height = 0;
    return ovwin::windowSize(id, &width, &height);
}

}  // namespace

RunWindow::RunWindow(const char* command, bool own, std::optional<long long> wid, const std::string& title,
                     WithoutDisplay withoutDisplay)
    : command_(command) {
    if (wid) {
        handle_ = static_cast<OV::WindowHandle>(*wid);
        // drawing into a window that does not exist fails without a word
        if (!exists(handle_)) {
            throw std::runtime_error(
                "--wid " + windowText(handle_) + ": no such window" +
                (ovwin::displayAvailable() ? "" : " (no X display: DISPLAY unset or unreachable)"));
        }
        return;
    }
    if (!own) {
        return;
    }
    own_ = ovwin::createWindow(kWindowWidth, kWindowHeight, title.c_str());
    if (own_ == 0 && withoutDisplay == WithoutDisplay::Fail) {
        throw std::runtime_error("--window: no X display (DISPLAY unset or unreachable)");
    }
    if (own_ == 0) {
        std::fprintf(stderr, "ovctl %s: no X display (DISPLAY unset or unreachable): running without a window\n",
                     command_);
    }
    handle_ = own_;
}

RunWindow::~RunWindow() {
    if (own_ != 0) {
        ovwin::destroyWindow(own_);
    }
}

bool RunWindow::gone() {
    if (handle_ == 0) {
        return false;
    }
    if (own_ != 0 && ovwin::closeRequested(own_)) {
        return true;
    }
    if (exists(handle_)) {
        return false;
    }
    std::fprintf(stderr, "ovctl %s: window %s is gone (destroyed, or the X display lost): the run ends\n", command_,
                 windowText(handle_).c_str());
    // Both handles are zeroed so later calls return false at once and the destructor destroys
    // nothing that is already gone.
    handle_ = 0;
    own_ = 0;
    return true;
}

}  // namespace ovctl
