/*
 * Indexes a program stream file by reading it in 1 MiB pieces and passing each piece to a pack
 * scanner, which adds every pack's offset, clock and key flag to the index.
 */
#include <vector>

#include <mpegps/pack_scanner.h>

#include "file_index.h"

namespace ovplay {

void ScanPsFile(std::FILE* file, int64_t size, FileIndex& index) {
    // the scanner holds at most one unit besides a chunk
    std::vector<uint8_t> chunk(1 << 20);
    mpegps::PackScanner scanner([&index](const mpegps::PackInfo& pack) {
        index.add(static_cast<int64_t>(pack.offset), pack.timeMs(), pack.key);
    });
    for (int64_t done = 0;;) {
        const std::size_t got = ReadIndexPiece(file, size, done, chunk.data(), chunk.size());
        // A piece of zero bytes ends the loop; done is the offset the next piece starts at.
        if (got == 0) {
            break;
        }
        scanner.feed(chunk.data(), got);
        done += static_cast<int64_t>(got);
    }
    scanner.end();
}

}  // namespace ovplay
