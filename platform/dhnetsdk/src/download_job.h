#pragma once

#include <string>

#include <ov/vendorsim/file_download.h>

#include "recordings.h"

namespace dhsim {

// Writes a time range of a recorder into a local file on a thread of its own,
// a little at a time, as the vendor library fetches it over the network: the
// range's frames as a playback sends them.
class DownloadJob final : public vendorsim::FileDownload {
public:
    // The file is created at once; throws std::runtime_error when it cannot be.
    DownloadJob(const RangeCursor& range, const std::string& path);
};

}  // namespace dhsim
