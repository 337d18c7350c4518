#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include <ov/player/player.h>

namespace ovplay {

// Where a stream file can be entered and how long it plays: the clock of its
// first and last picture and the places where a key picture begins. Made by
// one pass over the file at opening (by the scanner of the file's framing);
// one entry per key picture keeps it small.
class FileIndex {
public:
    struct Entry {
        int64_t offset;  // where the key picture's framing begins in the file
        int64_t timeMs;
    };

    // Indexes the first `size` bytes of the file (its length at opening);
    // false when they hold nothing of that framing.
    bool build(std::FILE* file, int64_t size, Framing framing);

    // One unit of the file at `offset` with its clock, in file order. The
    // first unit is an entry whether it begins a key picture or not, so that
    // every seek finds one.
    void add(int64_t offset, int64_t timeMs, bool key);
    bool empty() const { return !any_; }

    int64_t firstMs() const { return firstMs_; }
    // From the first picture to the end of the last one.
    int64_t durationMs() const { return lastMs_ - firstMs_ + frameMs_; }
    // The last key entry at or before timeMs (the first one when none is).
    Entry keyAt(int64_t timeMs) const;
    const std::vector<Entry>& keys() const { return keys_; }

private:
    std::vector<Entry> keys_;
    bool any_ = false;
    int64_t firstMs_ = 0;
    int64_t lastMs_ = 0;
    int64_t previousMs_ = 0;
    int64_t frameMs_ = 0;
};

// The scanners of each framing: each adds the units of the file's first
// `size` bytes, read from its start.
void ScanPsFile(std::FILE* file, int64_t size, FileIndex& index);
void ScanDhavFile(std::FILE* file, int64_t size, FileIndex& index);

// Reads the next piece of at most `capacity` bytes of the file's first `size`
// bytes, `done` of which were read already; 0 at their end.
std::size_t ReadIndexPiece(std::FILE* file, int64_t size, int64_t done, uint8_t* into, std::size_t capacity);

}  // namespace ovplay
