#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "recordings.h"

namespace hiksim {

// Writes a time range of a recorder into a local file on a thread of its own,
// a little at a time, as the vendor library fetches it over the network.
class DownloadJob {
public:
    // The file is created at once; throws std::runtime_error when it cannot be.
    // breakAfter >= 0 makes the transfer break off after that many bytes.
    DownloadJob(RangeCursor range, const std::string& path, int64_t breakAfter);
    ~DownloadJob();  // stops
    DownloadJob(const DownloadJob&) = delete;
    DownloadJob& operator=(const DownloadJob&) = delete;

    // Once only; later calls do nothing.
    void start();
    // Returns once the thread has ended; the file is closed then.
    void stop();
    // 0 to 99 while writing, 100 once the file is complete and closed,
    // HC_DOWNLOAD_FAILED after a failed write or a broken transfer.
    int32_t position() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace hiksim
