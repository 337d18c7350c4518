// The fake relay as a program, for hosts written in C: it answers every
// request and sends a frame that no plug-in decodes on every accepted stream,
// over and over, until it is terminated.
//
//   fake_relay_server --port N        (0: a free port; the address is printed)

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fake_relay.h"

int main(int argc, char** argv) {
    long port = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--port") == 0) {
            port = std::strtol(argv[i + 1], nullptr, 10);
        }
    }
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    // blocked before any thread starts, so that only sigwait takes them
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    sms::test::FakeRelay relay;
    relay.setFrames({sms::test::mediaFrame(99, 0, 2000, 1)}, true, 10);
    if (relay.start(static_cast<uint16_t>(port)) == 0) {
        std::fprintf(stderr, "fake relay: cannot listen\n");
        return 1;
    }
    // the line the shell helpers wait for
    std::printf("smssim: listening on %s\n", relay.address().c_str());
    std::fflush(stdout);
    int sig = 0;
    sigwait(&stop, &sig);
    relay.stop();
    return 0;
}
