#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dhav_frame.h"

namespace dhav {

// Push reader of a DHAV byte stream: fed blocks of any size, it hands out
// the whole frames they complete, in order. Bytes that do not start a valid
// header are skipped up to the next "DHAV" (counted in skippedBytes), so a
// stream joined in the middle or damaged picks up again at the next frame.
// A caller that takes every whole frame before feeding again keeps the
// buffer at one unfinished frame (at most kHeaderSize + kMaxPayload bytes)
// plus the block being fed; one that does not must bound unread() itself.
class DhavReader {
public:
    struct Frame {
        FrameHeader header;
        const uint8_t* payload;  // valid until the next feed()
    };

    void feed(const uint8_t* data, std::size_t size);
    // False when no whole frame is buffered.
    bool next(Frame& frame);
    void reset();

    uint64_t skippedBytes() const { return skipped_; }
    // Bytes fed and not handed out yet.
    std::size_t unread() const { return buffer_.size() - pos_; }

private:
    std::vector<uint8_t> buffer_;
    std::size_t pos_ = 0;  // start of what is not handed out yet
    uint64_t skipped_ = 0;
};

}  // namespace dhav
