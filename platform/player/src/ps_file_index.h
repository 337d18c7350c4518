#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace ovplay {

// Where a recorder stream file can be entered and how long it plays: the
// clock of its first and last pack and the packs that begin a key picture
// (those carrying a system header or stream map). Made by one pass over the
// file at opening; one entry per key picture keeps it small.
class PsFileIndex {
public:
    struct Entry {
        int64_t offset;  // of the pack header in the file
        int64_t timeMs;
    };

    // False when the file holds no pack header.
    bool build(std::FILE* file);

    int64_t firstMs() const { return firstMs_; }
    // From the first picture to the end of the last one.
    int64_t durationMs() const { return lastMs_ - firstMs_ + frameMs_; }
    // The last key pack at or before timeMs (the first one when none is).
    Entry keyAt(int64_t timeMs) const;
    const std::vector<Entry>& keys() const { return keys_; }

private:
    std::vector<Entry> keys_;
    int64_t firstMs_ = 0;
    int64_t lastMs_ = 0;
    int64_t frameMs_ = 0;
};

}  // namespace ovplay
