// The pack scanner on arbitrary bytes in arbitrary pieces. Input: one byte
// seeding the piece sizes, one byte that is not read (so that the
// demultiplexer's seeds serve here as they are), then the stream. Besides the
// sanitizers it checks that the packs found do not depend on the pieces and
// that the scanner never holds more than its bound.
//
// Seeds (fuzz/corpus/pack_scanner): those of the demultiplexer.

#include <mpegps/pack_scanner.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

struct Digest {
    uint64_t hash = 1469598103934665603ull;
    uint64_t packs = 0;
    void add(uint64_t value) {
        hash ^= value;
        hash *= 1099511628211ull;
    }
};

// pieceSeed 0 feeds the stream whole.
Digest run(const uint8_t* data, size_t size, uint32_t pieceSeed) {
    Digest digest;
    uint64_t lastOffset = 0;
    mpegps::PackScanner scanner([&](const mpegps::PackInfo& pack) {
        if (pack.offset >= size || (digest.packs > 0 && pack.offset <= lastOffset)) {
            std::abort();  // packs lie inside the input, in order
        }
        lastOffset = pack.offset;
        digest.add(pack.offset);
        digest.add(pack.scr);
        digest.add(pack.key);
        digest.add(pack.mapStreamType);
        ++digest.packs;
    });
    uint32_t state = pieceSeed;
    size_t at = 0;
    while (at < size) {
        size_t piece = size - at;
        if (pieceSeed != 0) {
            state = state * 1103515245u + 12345u;
            piece = std::min<size_t>(piece, 1 + (state >> 16) % 300);
        }
        scanner.feed(data + at, piece);
        if (scanner.held() > mpegps::PackScanner::kMaxHeldBytes) {
            std::abort();
        }
        at += piece;
    }
    scanner.end();
    if (scanner.packs() != digest.packs || scanner.held() != 0) {
        std::abort();
    }
    return digest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const Digest whole = run(data + 2, size - 2, 0);
    const Digest pieces = run(data + 2, size - 2, data[0] | 1u);
    if (whole.hash != pieces.hash || whole.packs != pieces.packs) {
        std::abort();  // the pieces changed what was found
    }
    return 0;
}
