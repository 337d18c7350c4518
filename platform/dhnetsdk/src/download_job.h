#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "recordings.h"

namespace dhsim {

// Writes a time range of a recorder into a local file on a thread of its own,
// a little at a time, as the vendor library fetches it over the network.
class DownloadJob {
public:
    // The file is created at once; throws std::runtime_error when it cannot be.
    DownloadJob(RangeCursor range, const std::string& path);
    ~DownloadJob();  // stops
    DownloadJob(const DownloadJob&) = delete;
    DownloadJob& operator=(const DownloadJob&) = delete;

    // Once only; later calls do nothing.
    void start();
    // Returns once the thread has ended; the file is closed then.
    void stop();
    // Bytes of the whole range.
    uint64_t total() const;
    // Bytes written so far.
    uint64_t written() const;
    // True once every byte is written and the file closed.
    bool complete() const;
    bool failed() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace dhsim
