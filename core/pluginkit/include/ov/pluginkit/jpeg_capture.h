#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <boost/shared_ptr.hpp>

#include <ov/contracts.h>

namespace OV {
namespace pluginkit {

// A captured picture: the JPEG bytes the player wrote and their count.
class JpegDataImp final : public OV::JpegData {
public:
    JpegDataImp(boost::shared_ptr<std::vector<uint8_t>> buffer, int32_t size) : buffer_(buffer), size_(size) {}
    const uint8_t* Data() const override { return buffer_->data(); }
    int32_t Size() const override { return size_; }

private:
    boost::shared_ptr<std::vector<uint8_t>> buffer_;
    int32_t size_;
};

// Room for a 1920x1080 picture at 1.5 bytes a pixel: enough for the usual
// picture, so a capture mostly takes one call.
const uint32_t kJpegBufferBytes = 3110400;
// A picture that asks for more than this is not captured: a port claiming
// more is broken, and the buffer must stay bounded.
const uint32_t kJpegMaxBytes = 64u << 20;

// One call of a player's JPEG capture into buffer (bufferSize bytes): nonzero
// when the picture was written, its size in *jpegSize; zero with the size the
// picture needs when the buffer was too small.
typedef std::function<int32_t(uint8_t* buffer, uint32_t bufferSize, uint32_t* jpegSize)> TakeJpeg;

// The picture the player shows now, or an empty pointer. A picture larger than
// the usual buffer is taken again with the size the player reports it needs
// (up to kJpegMaxBytes); the picture may change between the two calls, so the
// second may ask for more still, which is given once more.
boost::shared_ptr<JpegDataImp> CaptureJpeg(const TakeJpeg& take);

}  // namespace pluginkit
}  // namespace OV
