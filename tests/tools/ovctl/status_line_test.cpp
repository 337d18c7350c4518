#include "status_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs body in a child whose standard output is a terminal (a pseudo
// terminal) and returns everything the terminal received.
template <typename Body>
std::string onTerminal(Body body) {
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        body();
        std::fflush(stdout);
        _exit(0);
    }
    EXPECT_GT(pid, 0);
    std::string seen;
    char chunk[512];
    for (;;) {
        const ssize_t n = read(master, chunk, sizeof chunk);
        if (n <= 0) {
            break;  // EIO once the child and its terminal are gone
        }
        seen.append(chunk, static_cast<size_t>(n));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << seen;
    return seen;
}

}  // namespace

TEST(StatusLine, LinesOfOthersGoAboveTheStatusLineWhichIsDrawnAgain) {
    const std::string seen = onTerminal([] {
        StatusLine line;
        if (!line.active()) {
            std::printf("not active\n");
            return;
        }
        line.show("10 frames");
        std::printf("dmx: a warning\n");
        std::fflush(stdout);
        line.show("20 frames");
        std::printf("dmx: without its end");
        line.finish();
        std::printf("summary\n");
    });
    // the warning starts on a cleared line, ends its own line and is followed
    // by the status line again
    const std::string warning = "\r\033[Kdmx: a warning\r\n";
    const size_t at = seen.find(warning);
    ASSERT_NE(at, std::string::npos) << seen;
    const std::string after = seen.substr(at + warning.size(), 9);
    EXPECT_TRUE(after == "10 frames" || after == "20 frames") << seen;
    EXPECT_NE(seen.find("\r\033[K20 frames"), std::string::npos) << seen;
    // a line still open at the end is passed on, ended, before the summary
    EXPECT_NE(seen.find("dmx: without its end\r\n"), std::string::npos) << seen;
    EXPECT_LT(seen.find("dmx: without its end"), seen.find("summary")) << seen;
}

// Standard output elsewhere (a file, a pipe): the others' text passes as it
// came, nothing is drawn, and a line they left open is ended before the
// command's summary instead of carrying it.
TEST(StatusLine, ElsewhereTextPassesAndAnOpenLineEndsBeforeTheSummary) {
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        close(fds[1]);
        StatusLine line;
        line.show("10 frames");
        std::printf("dmx: a warning\n");
        if (line.active()) {
            std::printf("drawn\n");
        }
        std::printf("dmx: without its end");
        line.finish();
        std::printf("summary\n");
        std::fflush(stdout);
        _exit(0);
    }
    ASSERT_GT(pid, 0);
    close(fds[1]);
    std::string seen;
    char chunk[512];
    for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) > 0;) {
        seen.append(chunk, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ("dmx: a warning\ndmx: without its end\nsummary\n", seen);
}
