#include <dhav/dhav_reader.h>

#include <algorithm>
#include <cstring>

namespace dhav {
namespace {

const uint8_t kMagic[] = {'D', 'H', 'A', 'V'};

}  // namespace

void DhavReader::feed(const uint8_t* data, std::size_t size) {
    if (size == 0) {
        return;
    }
    // what was handed out goes before the buffer grows, so it never holds
    // more than one unfinished frame and the new block
    if (pos_ > 0) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + std::ptrdiff_t(pos_));
        pos_ = 0;
    }
    buffer_.insert(buffer_.end(), data, data + size);
}

bool DhavReader::next(Frame& frame) {
    for (;;) {
        const std::size_t left = buffer_.size() - pos_;
        if (left < kHeaderSize) {
            return false;
        }
        const uint8_t* p = buffer_.data() + pos_;
        FrameHeader header;
        if (!ParseHeader(p, header)) {
            // resync: the next "DHAV" after this byte, or the last three
            // bytes, which may be the start of one
            const uint8_t* end = buffer_.data() + buffer_.size();
            const uint8_t* found = std::search(p + 1, end, kMagic, kMagic + 4);
            const std::size_t skip =
                found != end ? std::size_t(found - p) : left - std::min<std::size_t>(left - 1, sizeof kMagic - 1);
            skipped_ += skip;
            pos_ += skip;
            continue;
        }
        if (left < kHeaderSize + header.length) {
            return false;
        }
        frame.header = header;
        frame.payload = p + kHeaderSize;
        pos_ += kHeaderSize + header.length;
        return true;
    }
}

void DhavReader::reset() {
    buffer_.clear();
    pos_ = 0;
    skipped_ = 0;
}

}  // namespace dhav
