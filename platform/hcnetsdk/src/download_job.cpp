#include "download_job.h"

#include <algorithm>

namespace hiksim {
namespace {

// The header once, then the range's blocks.
vendorsim::FileDownload::NextBlock blocksOf(const RangeCursor& range) {
    bool headerSent = false;
    return [cursor = RangeCursor(range), headerSent](const uint8_t*& data, std::size_t& size) mutable {
        if (!headerSent) {
            headerSent = true;
            if (cursor.header() != nullptr) {
                data = cursor.header();
                size = PsSource::kHeaderSize;
                return true;
            }
        }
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

DownloadJob::DownloadJob(const RangeCursor& range, const std::string& path, int64_t breakAfter)
    : FileDownload(blocksOf(range), rangeBytes(range), path, breakAfter) {}

int32_t DownloadJob::position() const {
    if (failed()) {
        return HC_DOWNLOAD_FAILED;
    }
    if (complete()) {
        return 100;
    }
    return total() == 0 ? 0 : int32_t(std::min<uint64_t>(99, written() * 100 / total()));
}

}  // namespace hiksim
