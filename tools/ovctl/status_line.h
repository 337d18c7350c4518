#pragma once

#include <mutex>
#include <string>
#include <thread>

// Standard output of a running command, shared with the plug-ins, which go
// on printing to it (the demultiplexer's "dmx: " warnings, say, without a
// line end). While it lives, standard output passes through a pipe and the
// others' text is relayed: on a terminal every line lands above a status line
// that updates in place and is then drawn again; elsewhere the text passes
// unchanged. finish() ends a line the others left open, so the command's
// summary starts a line of its own.
class StatusLine {
public:
    StatusLine();
    ~StatusLine();
    StatusLine(const StatusLine&) = delete;
    StatusLine& operator=(const StatusLine&) = delete;

    // Whether show() draws: only on a terminal.
    bool active() const { return out_ >= 0 && onTerminal_; }
    void show(const std::string& text);
    // Leaves the status line where it is and gives standard output back.
    void finish();

private:
    void relay();
    void write(const std::string& bytes);

    int out_ = -1;  // the real standard output, while standard output is the pipe
    bool onTerminal_ = false;
    int pipeRead_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::string status_;
    bool lineOpen_ = false;  // the last byte relayed was not a line end
};
