#pragma once

#include <cstdint>
#include <string>

#include <ov/vendorsim/file_download.h>

#include "recordings.h"

namespace hiksim {

// Writes a time range of a recorder into a local file on a thread of its own,
// a little at a time, as the vendor library fetches it over the network: the
// header of the range's first recording, then its packs.
class DownloadJob final : public vendorsim::FileDownload {
public:
    // The file is created at once; throws std::runtime_error when it cannot be.
    // breakAfter >= 0 makes the transfer break off after that many bytes.
    DownloadJob(const RangeCursor& range, const std::string& path, int64_t breakAfter);

    // 0 to 99 while writing, 100 once the file is complete and closed,
    // HC_DOWNLOAD_FAILED after a failed write or a broken transfer (once the
    // percent it ended at was told; see FileDownload::report).
    int32_t position();
};

}  // namespace hiksim
