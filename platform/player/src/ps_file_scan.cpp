#include <vector>

#include "file_index.h"

namespace ovplay {
namespace {

const std::size_t kChunk = 1 << 20;
// A pack header's start code, clock and stuffing length, and the start code
// that follows it: what is read of each pack.
const std::size_t kPackLook = 14 + 7 + 4;

int64_t scrMs(const uint8_t* p) {
    const uint64_t scr = (uint64_t(p[4] & 0x38) << 27) | (uint64_t(p[4] & 0x03) << 28) | (uint64_t(p[5]) << 20) |
                         (uint64_t(p[6] & 0xF8) << 12) | (uint64_t(p[6] & 0x03) << 13) | (uint64_t(p[7]) << 5) |
                         (uint64_t(p[8]) >> 3);
    return static_cast<int64_t>(scr / 90);
}

}  // namespace

void ScanPsFile(std::FILE* file, FileIndex& index) {
    std::vector<uint8_t> buf;
    int64_t bufStart = 0;  // file offset of buf[0]
    std::vector<uint8_t> chunk(kChunk);
    for (;;) {
        const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file);
        const bool atEnd = got == 0;
        buf.insert(buf.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
        std::size_t i = 0;
        // a pack header too close to the end waits for the next chunk, unless there is none
        const std::size_t limit = buf.size() >= kPackLook ? buf.size() - kPackLook : 0;
        for (; i < limit || (atEnd && i + 14 <= buf.size()); ++i) {
            const uint8_t* p = &buf[i];
            if (p[0] != 0 || p[1] != 0 || p[2] != 1 || p[3] != 0xBA) {
                continue;
            }
            const int64_t t = scrMs(p);
            const std::size_t next = 14 + (p[13] & 7);
            const bool key = i + next + 4 <= buf.size() && p[next] == 0 && p[next + 1] == 0 && p[next + 2] == 1 &&
                             (p[next + 3] == 0xBB || p[next + 3] == 0xBC);
            index.add(bufStart + static_cast<int64_t>(i), t, key);
        }
        if (atEnd) {
            break;
        }
        buf.erase(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(i));
        bufStart += static_cast<int64_t>(i);
    }
}

}  // namespace ovplay
