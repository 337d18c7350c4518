#pragma once

// What the stream fuzzers share: a digest of what a parser handed out, so
// that runs over differently cut input can be compared, and the cutting.

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace fuzzsupport {

struct Digest {
    uint64_t hash = 1469598103934665603ull;
    uint64_t items = 0;
    void add(uint64_t value) {
        hash ^= value;
        hash *= 1099511628211ull;
    }
    bool operator==(const Digest& other) const { return hash == other.hash && items == other.items; }
};

// Calls feed(bytes, count) for pieces of 1 to 300 bytes whose sizes follow
// from `seed`; seed 0 hands everything over in one piece.
template <class Feed>
void inPieces(const uint8_t* data, std::size_t size, uint32_t seed, Feed feed) {
    uint32_t state = seed;
    for (std::size_t at = 0; at < size;) {
        std::size_t piece = size - at;
        if (seed != 0) {
            state = state * 1103515245u + 12345u;
            piece = std::min<std::size_t>(piece, 1 + (state >> 16) % 300);
        }
        feed(data + at, piece);
        at += piece;
    }
}

}  // namespace fuzzsupport
