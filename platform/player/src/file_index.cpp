#include "file_index.h"

#include <algorithm>

namespace ovplay {

bool FileIndex::build(std::FILE* file, Framing framing) {
    *this = FileIndex();
    std::fseek(file, 0, SEEK_SET);
    if (framing == Framing::Dhav) {
        ScanDhavFile(file, *this);
    } else {
        ScanPsFile(file, *this);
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
