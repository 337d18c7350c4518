#include "rtsp_server_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

extern char** environ;

namespace rtsptest {

bool RtspServer::Start(const std::vector<std::string>& arguments, int port) {
    Kill();
    output_.clear();
    int outPipe[2];
    int inPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0) {
        return false;
    }
    if (pipe2(inPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return false;
    }
    std::vector<std::string> words = {OV_GI_PYTHON, OV_RTSP_SERVER_SCRIPT, "--port", std::to_string(port)};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(&word[0]);
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], STDIN_FILENO);
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(outPipe[1]);
    close(inPipe[0]);
    out_ = outPipe[0];
    stdin_ = inPipe[1];
    if (spawned != 0) {
        pid_ = -1;
        output_ = "cannot start " OV_GI_PYTHON;
        return false;
    }
    if (!ReadUntil(std::chrono::steady_clock::now() + std::chrono::seconds(60), "PORT ", 1)) {
        return false;
    }
    const std::size_t at = output_.find("PORT ");
    port_ = std::atoi(output_.c_str() + at + 5);
    return port_ > 0;
}

bool RtspServer::WaitForLine(const std::string& line, int count, std::chrono::seconds wait) {
    return ReadUntil(std::chrono::steady_clock::now() + wait, line, count);
}

bool RtspServer::ReadUntil(std::chrono::steady_clock::time_point deadline, const std::string& line, int count) {
    for (;;) {
        int seen = 0;
        for (std::size_t at = output_.find(line); at != std::string::npos; at = output_.find(line, at + 1)) {
            // a whole line, and printed to its end
            if ((at == 0 || output_[at - 1] == '\n') && output_.find('\n', at) != std::string::npos) {
                ++seen;
            }
        }
        if (seen >= count) {
            return true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (out_ < 0 || left.count() <= 0) {
            return false;
        }
        pollfd wait = {out_, POLLIN, 0};
        if (poll(&wait, 1, int(left.count())) <= 0) {
            continue;
        }
        char buffer[512];
        const ssize_t got = read(out_, buffer, sizeof buffer);
        if (got <= 0) {
            return false;  // the server ended
        }
        output_.append(buffer, std::size_t(got));
    }
}

void RtspServer::Freeze() {
    if (pid_ > 0) {
        kill(pid_, SIGSTOP);
    }
}

void RtspServer::Thaw() {
    if (pid_ > 0) {
        kill(pid_, SIGCONT);
    }
}

void RtspServer::Kill() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    for (int* fd : {&out_, &stdin_}) {
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    }
}

std::string SourcePath(const char* name) {
    return std::string(OV_RTSP_SOURCES_DIR) + "/" + name;
}

}  // namespace rtsptest
