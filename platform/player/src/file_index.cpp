/*
 * Builds the index by rewinding, running the framing's scanner and rewinding again, and answers
 * seeks by walking the key entries in file order.
 */
#include "file_index.h"

#include <algorithm>

namespace ovplay {

std::size_t ReadIndexPiece(std::FILE* file, int64_t size, int64_t done, uint8_t* into, std::size_t capacity) {
    // Never negative, so once done reaches size, fread is asked for 0 bytes and the scan ends.
    const int64_t left = std::max<int64_t>(0, size - done);
    return std::fread(into, 1, static_cast<std::size_t>(std::min<int64_t>(left, int64_t(capacity))), file);
}

bool FileIndex::build(std::FILE* file, int64_t size, Framing framing) {
    *this = FileIndex();
    std::fseek(file, 0, SEEK_SET);
    if (framing == Framing::Dhav) {
        ScanDhavFile(file, size, *this);
    } else {
        ScanPsFile(file, size, *this);
    }
    std::fseek(file, 0, SEEK_SET);
    return any_;
}

void FileIndex::add(int64_t offset, int64_t timeMs, bool key) {
    if (!any_) {
        firstMs_ = timeMs;
        lastMs_ = timeMs;
        any_ = true;
    } else if (timeMs > lastMs_) {
        // The frame time is the step to the newest later clock: pictures at 0, 40 and 80 give 40,
        // which durationMs adds after the last.
        frameMs_ = timeMs - previousMs_;
    }
    previousMs_ = timeMs;
    lastMs_ = std::max(lastMs_, timeMs);
    if (key || keys_.empty()) {
        keys_.push_back(Entry{offset, timeMs});
    }
}

FileIndex::Entry FileIndex::keyAt(int64_t timeMs) const {
    Entry best = keys_.empty() ? Entry{0, firstMs_} : keys_.front();
    for (const Entry& e : keys_) {
        if (e.timeMs <= timeMs) {
            best = e;
        } else {
            break;
        }
    }
    return best;
}

}  // namespace ovplay
