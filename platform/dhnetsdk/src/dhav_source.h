#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <ov/vendorsim/paced_stream.h>

namespace dhsim {

// A recorder's stream as a file of "DHAV" frames (media/dhav), indexed with
// their time stamps so that a play can pace it as the device sends it. The
// format has no stream header: the first block is already a frame.
class DhavSource final : public vendorsim::PacedStream {
public:
    struct Frame {
        std::size_t offset;  // of its header, into body()
        int64_t timeMs;      // its time stamp
    };

    // Throws std::runtime_error with a readable reason: an unreadable file,
    // no frame, or bytes that are not whole frames.
    static std::shared_ptr<const DhavSource> load(const std::string& path);
    static std::shared_ptr<const DhavSource> fromBytes(std::vector<uint8_t> bytes, const std::string& name);

    const std::string& name() const { return name_; }
    const std::vector<Frame>& frames() const { return frames_; }

    const uint8_t* header() const override { return nullptr; }
    std::size_t headerSize() const override { return 0; }
    const uint8_t* body() const override { return bytes_.data(); }
    std::size_t bodySize() const override { return bytes_.size(); }
    std::size_t unitCount() const override { return frames_.size(); }
    std::size_t unitOffset(std::size_t index) const override { return frames_[index].offset; }
    std::size_t unitAt(std::size_t offset) const override;
    // A time stamp that steps back does not make the device send faster.
    int64_t dueMs(std::size_t index) const override { return due_[index]; }
    // The last frame's due time and one frame's spacing on average.
    int64_t loopMs() const override { return loopMs_; }

private:
    DhavSource(std::vector<uint8_t> bytes, std::string name);

    std::vector<uint8_t> bytes_;
    std::string name_;
    std::vector<Frame> frames_;
    std::vector<int64_t> due_;
    int64_t loopMs_ = 0;
};

}  // namespace dhsim
