/*
 * Indexes a DHAV file by feeding 1 MiB pieces to a DhavReader and adding each video frame with its
 * start offset, clock and key flag.
 */
#include <dhav/dhav_reader.h>

#include "file_index.h"

namespace ovplay {

void ScanDhavFile(std::FILE* file, int64_t size, FileIndex& index) {
    // the reader keeps at most one unfinished frame besides a chunk
    std::vector<uint8_t> chunk(1 << 20);
    dhav::DhavReader reader;
    int64_t fed = 0;
    for (;;) {
        const std::size_t got = ReadIndexPiece(file, size, fed, chunk.data(), chunk.size());
        if (got == 0) {
            break;
        }
        reader.feed(chunk.data(), got);
        fed += static_cast<int64_t>(got);
        dhav::DhavReader::Frame frame;
        while (reader.next(frame)) {
            if (frame.header.type != dhav::kVideoFrame) {
                continue;
            }
            // A frame ends where the reader's unread bytes begin: 3,000 bytes fed with 200 unread
            // puts its end at 2,800, and its start one header plus payload earlier.
            const int64_t end = fed - static_cast<int64_t>(reader.unread());
            const int64_t begin = end - static_cast<int64_t>(dhav::kHeaderSize + frame.header.length);
            index.add(begin, frame.header.timeMs(), frame.header.subType == dhav::kKeyFrame);
        }
    }
}

}  // namespace ovplay
