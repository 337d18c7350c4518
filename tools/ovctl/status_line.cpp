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
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return;  // no pipe: the others' lines may run into the command's own
    }
    std::fflush(stdout);
    const int out = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (out < 0 || ::dup2(fds[1], STDOUT_FILENO) < 0) {
        if (out >= 0) {
            ::close(out);
        }
        ::close(fds[0]);
        ::close(fds[1]);
        return;
    }
    ::close(fds[1]);  // standard output is now the pipe's only writer
    out_ = out;
    onTerminal_ = isatty(out) != 0;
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
    if (out_ < 0) {
        return;
    }
    std::fflush(stdout);
    // Standard output becomes the real one again; that closes the pipe's last
    // writer, so the relay reads to the end and stops.
    ::dup2(out_, STDOUT_FILENO);
    if (reader_.joinable()) {
        reader_.join();
    }
    ::close(pipeRead_);
    pipeRead_ = -1;
    std::lock_guard<std::mutex> lock(mutex_);
    if ((onTerminal_ && !status_.empty()) || lineOpen_) {
        write("\n");
    }
    ::close(out_);
    out_ = -1;
}

void StatusLine::show(const std::string& text) {
    if (!active()) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    status_ = text;
    write(kClearLine + status_);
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
        if (!onTerminal_) {
            std::lock_guard<std::mutex> lock(mutex_);
            write(std::string(chunk, static_cast<size_t>(n)));
            lineOpen_ = chunk[n - 1] != '\n';
            continue;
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
        write(kClearLine + lines + status_);
    }
    if (!held.empty()) {
        std::lock_guard<std::mutex> lock(mutex_);
        write(kClearLine + held + "\n" + status_);
    }
}

void StatusLine::write(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(out_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;  // standard output is gone; there is no one left to show it to
        }
        done += static_cast<size_t>(n);
    }
}
