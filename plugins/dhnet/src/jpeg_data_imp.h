#pragma once

#include <cstdint>
#include <vector>

#include <boost/shared_ptr.hpp>

#include <dhplay/dhplay.h>

#include <ov/contracts.h>

namespace dahua {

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

typedef int32_t (*GetJpegCall)(int32_t port, uint8_t* buffer, uint32_t bufferSize, uint32_t* jpegLength,
                               int32_t quality);

// The picture the port shows now at `quality`, or an empty pointer. A picture
// larger than the usual buffer is taken again with the length the player
// reports it needs (up to kJpegMaxBytes), rather than lost.
boost::shared_ptr<JpegDataImp> CaptureJpeg(int32_t port, int32_t quality, GetJpegCall getJpeg = &PLAY_GetPicJPEG);

}  // namespace dahua
