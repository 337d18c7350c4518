#include "status_line.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr const char* kClearLine = "\r\033[K";
// A line longer than this without its end is passed on as it stands, so a
// plug-in that never ends its line cannot make the relay hold unbounded text.
constexpr size_t kMaxHeldLine = 4096;

}  // namespace

StatusLine::StatusLine() {
    if (isatty(STDOUT_FILENO) == 0) {
        return;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return;  // no pipe: the status line still works, lines may run into it
    }
    std::fflush(stdout);
    const int terminal = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (terminal < 0 || ::dup2(fds[1], STDOUT_FILENO) < 0) {
        if (terminal >= 0) {
            ::close(terminal);
        }
        ::close(fds[0]);
        ::close(fds[1]);
        return;
    }
    ::close(fds[1]);  // standard output is now the pipe's only writer
    terminal_ = terminal;
    pipeRead_ = fds[0];
    try {
        reader_ = std::thread(&StatusLine::relay, this);
    } catch (...) {
        finish();
    }
}

StatusLine::~StatusLine() {
    finish();
}

void StatusLine::finish() {
    if (terminal_ < 0) {
        return;
    }
    std::fflush(stdout);
    // Standard output becomes the terminal again; that closes the pipe's
    // last writer, so the relay reads to the end and stops.
    ::dup2(terminal_, STDOUT_FILENO);
    if (reader_.joinable()) {
        reader_.join();
    }
    ::close(pipeRead_);
    pipeRead_ = -1;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!status_.empty()) {
        writeTerminal("\n");
    }
    ::close(terminal_);
    terminal_ = -1;
}

void StatusLine::show(const std::string& text) {
    if (terminal_ < 0) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    status_ = text;
    writeTerminal(kClearLine + status_);
}

void StatusLine::relay() {
    std::string held;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(pipeRead_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        held.append(chunk, static_cast<size_t>(n));
        const size_t end = held.rfind('\n');
        if (end == std::string::npos && held.size() < kMaxHeldLine) {
            continue;
        }
        const size_t take = end == std::string::npos ? held.size() : end + 1;
        std::string lines = held.substr(0, take);
        held.erase(0, take);
        if (lines.back() != '\n') {
            lines += '\n';
        }
        std::lock_guard<std::mutex> lock(mutex_);
        writeTerminal(kClearLine + lines + status_);
    }
    if (!held.empty()) {
        std::lock_guard<std::mutex> lock(mutex_);
        writeTerminal(kClearLine + held + "\n" + status_);
    }
}

void StatusLine::writeTerminal(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(terminal_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;  // the terminal is gone; there is no one left to show it to
        }
        done += static_cast<size_t>(n);
    }
}
