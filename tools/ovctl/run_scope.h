#pragma once

// What a command that runs until told to stop needs around its loop: its pace
// and bounds, and Ctrl-C and SIGTERM noted instead of killing the process.

#include <chrono>
#include <csignal>

namespace ovctl {

// The pace and bounds the running commands share.
constexpr std::chrono::milliseconds kPollEvery{100};
constexpr std::chrono::milliseconds kStatusEvery{500};
// Far beyond any run, and far below what the clock's nanoseconds can hold.
constexpr long long kMaxSeconds = 1000000000;
// The players step speed in powers of two: 16 times faster or slower at most.
constexpr int kMaxSpeedSteps = 4;
constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 360;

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

}  // namespace ovctl
