/*
 * Builds a file download from a range's blocks and its byte total.
 */
#include "download_job.h"

namespace dhsim {

DownloadJob::DownloadJob(const RangeCursor& range, const std::string& path)
    : FileDownload(vendorsim::CursorBlocks(range), rangeBytes(range), path) {}

}  // namespace dhsim
