// The DHAV reader on arbitrary bytes in arbitrary chunks. Input: one byte
// seeding the chunk sizes, then the stream. Besides the sanitizers it checks
// that every frame handed out passes the header's own checks and that the
// frames are the same whatever the chunking.
//
// Seeds (fuzz/corpus/dhav): the first frames of tests/data/clip.mp4 packed by
// `dhav_pack --frames 3`, behind the control byte; the same with a damaged
// check byte in the second frame.

#include <dhav/dhav_frame.h>
#include <dhav/dhav_reader.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

struct Digest {
    uint64_t hash = 1469598103934665603ull;
    std::size_t frames = 0;
    void add(uint64_t value) {
        hash ^= value;
        hash *= 1099511628211ull;
    }
};

Digest run(const uint8_t* data, std::size_t size, uint32_t chunkSeed) {
    Digest digest;
    dhav::DhavReader reader;
    uint32_t x = chunkSeed | 1u;
    std::size_t pos = 0;
    while (pos < size) {
        std::size_t n = size - pos;
        if (chunkSeed != 0) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            n = std::min<std::size_t>(n, 1 + x % 61);
        }
        reader.feed(data + pos, n);
        pos += n;
        dhav::DhavReader::Frame f;
        while (reader.next(f)) {
            dhav::FrameHeader again;
            if (!dhav::ParseHeader(f.payload - dhav::kHeaderSize, again) || again.length != f.header.length) {
                std::abort();
            }
            digest.add(f.header.timeMs());
            digest.add(f.header.length);
            for (uint32_t i = 0; i < f.header.length; ++i) {
                digest.add(f.payload[i]);
            }
            ++digest.frames;
        }
    }
    return digest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const Digest whole = run(data + 1, size - 1, 0);
    const Digest chunked = run(data + 1, size - 1, data[0]);
    if (whole.hash != chunked.hash || whole.frames != chunked.frames) {
        std::abort();
    }
    return 0;
}
