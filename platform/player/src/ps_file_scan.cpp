#include <vector>

#include <mpegps/pack_scanner.h>

#include "file_index.h"

namespace ovplay {

void ScanPsFile(std::FILE* file, FileIndex& index) {
    // the scanner holds at most one unit besides a chunk
    std::vector<uint8_t> chunk(1 << 20);
    mpegps::PackScanner scanner([&index](const mpegps::PackInfo& pack) {
        index.add(static_cast<int64_t>(pack.offset), pack.timeMs(), pack.key);
    });
    for (;;) {
        const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file);
        if (got == 0) {
            break;
        }
        scanner.feed(chunk.data(), got);
    }
    scanner.end();
}

}  // namespace ovplay
