#pragma once

// rtsp_server.py, GStreamer's RTSP server, as a child process of the test.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace rtsptest {

class RtspServer {
public:
    RtspServer() = default;
    ~RtspServer() { Kill(); }
    RtspServer(const RtspServer&) = delete;
    RtspServer& operator=(const RtspServer&) = delete;

    // Starts the server with the script's arguments on `port` (0: a free
    // one) and returns once it listens; false (and the reason in Output())
    // when it does not within a minute.
    bool Start(const std::vector<std::string>& arguments, int port = 0);
    int Port() const { return port_; }
    // host:port, the address of a ChanOpt
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    // Waits up to `wait` for the server to print `line` (counted from its
    // start: the second wait for a line wants its second print).
    bool WaitForLine(const std::string& line, int count, std::chrono::seconds wait);
    const std::string& Output() const { return output_; }

    void Kill();
    // The process freezes and thaws: its connections stay open and silent.
    void Freeze();
    void Thaw();

private:
    bool ReadUntil(std::chrono::steady_clock::time_point deadline, const std::string& line, int count);

    pid_t pid_ = -1;
    int out_ = -1;    // the server's standard output
    int stdin_ = -1;  // its standard input: the server ends when this closes
    int port_ = 0;
    std::string output_;
};

// Sources the tests make with FFmpeg (CMake's fixture "rtsp_sources").
std::string SourcePath(const char* name);

}  // namespace rtsptest
