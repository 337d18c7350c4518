#pragma once

#include <mutex>
#include <string>
#include <thread>

// A status line that updates in place on a terminal while the plug-ins go on
// printing whole lines to standard output (the demultiplexer's "dmx: "
// warnings, say). Those lines would otherwise land in the middle of the
// status line; here standard output is passed through a pipe and every line
// is printed above the status line, which is then drawn again.
class StatusLine {
public:
    // Takes over standard output only when it is a terminal; elsewhere
    // nothing changes and show() prints nothing.
    StatusLine();
    ~StatusLine();
    StatusLine(const StatusLine&) = delete;
    StatusLine& operator=(const StatusLine&) = delete;

    bool active() const { return terminal_ >= 0; }
    void show(const std::string& text);
    // Leaves the status line where it is and gives standard output back.
    void finish();

private:
    void relay();
    void writeTerminal(const std::string& bytes);

    int terminal_ = -1;  // the terminal, while standard output is the pipe
    int pipeRead_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::string status_;
};
