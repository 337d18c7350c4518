// The X server goes away under a running process: the window layer's calls
// fail from then on, as without a display, and the process goes on. Runs its
// own Xvfb (on a display it picks itself), whatever $DISPLAY says.

#include <ov/window/display.h>
#include <ov/window/top_window.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

// Xvfb on the first free display; its number comes back through -displayfd.
class PrivateXvfb {
public:
    PrivateXvfb() {
        int fds[2];
        if (pipe(fds) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "320x240x24",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buffer[32] = {0};
        size_t got = 0;
        ssize_t n;
        while (got + 1 < sizeof buffer && (n = read(fds[0], buffer + got, sizeof buffer - 1 - got)) > 0) {
            got += static_cast<size_t>(n);
            if (buffer[got - 1] == '\n') {
                break;
            }
        }
        close(fds[0]);
        if (got > 1 && buffer[got - 1] == '\n') {
            display_ = ":" + std::string(buffer, got - 1);
        }
    }
    ~PrivateXvfb() { kill(); }

    const std::string& display() const { return display_; }
    void kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    std::string display_;
};

TEST(XConnectionLostTest, WindowsFailAndTheProcessGoesOnWhenTheServerDies) {
    PrivateXvfb server;
    if (server.display().empty()) {
        GTEST_SKIP() << "no Xvfb to be had";
    }
    setenv("DISPLAY", server.display().c_str(), 1);
    const ovwin::WindowId window = ovwin::createWindow(64, 48, "lost server test");
    ASSERT_NE(window, 0u);
    std::int32_t width = 0;
    std::int32_t height = 0;
    ASSERT_TRUE(ovwin::windowSize(window, &width, &height));

    server.kill();
    // the first call finds the connection broken; none of them ends the process
    EXPECT_FALSE(ovwin::windowSize(window, &width, &height));
    EXPECT_FALSE(ovwin::closeRequested(window));
    EXPECT_FALSE(ovwin::destroyWindow(window));
    EXPECT_EQ(ovwin::createWindow(64, 48, "after the server"), 0u);
    EXPECT_FALSE(ovwin::displayAvailable());
}

}  // namespace
