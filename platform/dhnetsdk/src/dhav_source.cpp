/*
 * Loads a DHAV recording into memory and indexes it so that it can be replayed at the pace it was
 * recorded. The constructor walks the bytes one frame at a time, noting each header's offset and
 * time stamp, and throws on a truncated or unparsable tail or on an empty file. It then derives
 * due times relative to the first frame that never decrease, and a loop length one average spacing
 * past the last frame. unitAt maps a byte offset back to the frame that contains it.
 */
#include "dhav_source.h"

#include <algorithm>
#include <stdexcept>

#include <dhav/dhav_frame.h>
#include <ov/vendorsim/device_file.h>

namespace dhsim {

std::shared_ptr<const DhavSource> DhavSource::load(const std::string& path) {
    const std::string text = vendorsim::ReadTextFile(path);
    return fromBytes(std::vector<uint8_t>(text.begin(), text.end()), path);
}

std::shared_ptr<const DhavSource> DhavSource::fromBytes(std::vector<uint8_t> bytes, const std::string& name) {
    return std::shared_ptr<const DhavSource>(new DhavSource(std::move(bytes), name));
}

DhavSource::DhavSource(std::vector<uint8_t> bytes, std::string name)
    : bytes_(std::move(bytes)), name_(std::move(name)) {
    std::size_t pos = 0;
    while (pos < bytes_.size()) {
        dhav::FrameHeader h;
        if (bytes_.size() - pos < dhav::kHeaderSize || !dhav::ParseHeader(bytes_.data() + pos, h) ||
            bytes_.size() - pos - dhav::kHeaderSize < h.length) {
            throw std::runtime_error(name_ + ": no whole DHAV frame at byte " + std::to_string(pos));
        }
        frames_.push_back(Frame{pos, h.timeMs()});
        pos += dhav::kHeaderSize + h.length;
    }
    if (frames_.empty()) {
        throw std::runtime_error(name_ + ": no DHAV frame");
    }
    const int64_t first = frames_.front().timeMs;
    int64_t latest = 0;
    for (const Frame& f : frames_) {
        // Due times never decrease. Relative stamps 0, 80, 40 and 120 give due times 0, 80, 80 and
        // 120.
        latest = std::max(latest, f.timeMs - first);
        due_.push_back(latest);
    }
    // For those four frames the spacing is 120 / 3 = 40, so the loop lasts 160 ms. A single frame
    // gets 40 ms, and a spacing of 0 is raised to 1.
    const int64_t spacing = frames_.size() > 1 ? due_.back() / int64_t(frames_.size() - 1) : 40;
    loopMs_ = due_.back() + std::max<int64_t>(spacing, 1);
}

std::size_t DhavSource::unitAt(std::size_t offset) const {
    auto it = std::upper_bound(frames_.begin(), frames_.end(), offset,
                               [](std::size_t o, const Frame& f) { return o < f.offset; });
    // upper_bound finds the first frame starting after the offset, so the frame before it holds
    // the offset. Offset 0 gives frame 0 because the first frame starts at 0.
    return std::size_t(it - frames_.begin()) - 1;
}

}  // namespace dhsim
