#include "download_job.h"

#include <algorithm>

namespace hiksim {
namespace {

// The header once, then the range's blocks.
vendorsim::FileDownload::NextBlock blocksOf(const RangeCursor& range) {
    // the header lies in a stream file the cursor's copy keeps alive
    const uint8_t* header = range.header();
    return [header, packs = vendorsim::CursorBlocks(range)](const uint8_t*& data, std::size_t& size) mutable {
        if (header != nullptr) {
            data = header;
            size = PsSource::kHeaderSize;
            header = nullptr;
            return true;
        }
        return packs(data, size);
    };
}

}  // namespace

DownloadJob::DownloadJob(const RangeCursor& range, const std::string& path, int64_t breakAfter)
    : FileDownload(blocksOf(range), rangeBytes(range), path, breakAfter) {}

int32_t DownloadJob::position() {
    switch (report()) {
        case Report::Failed:
            return HC_DOWNLOAD_FAILED;
        case Report::Complete:
            return 100;
        case Report::Running:
            break;
    }
    return total() == 0 ? 0 : int32_t(std::min<uint64_t>(99, written() * 100 / total()));
}

}  // namespace hiksim
