#include "download_job.h"

namespace dhsim {
namespace {

vendorsim::FileDownload::NextBlock blocksOf(const RangeCursor& range) {
    return [cursor = RangeCursor(range)](const uint8_t*& data, std::size_t& size) mutable {
        RangeCursor::Block block;
        if (!cursor.next(block)) {
            return false;
        }
        data = block.data;
        size = block.size;
        return true;
    };
}

}  // namespace

DownloadJob::DownloadJob(const RangeCursor& range, const std::string& path)
    : FileDownload(blocksOf(range), rangeBytes(range), path) {}

}  // namespace dhsim
