#pragma once

#include <cstdint>

#include <boost/shared_ptr.hpp>

#include <ov/avc/avc_api.h>
#include <ov/avc/colour_info.h>
#include <ov/avc/dec_frame.h>

namespace AVC {

// JPEG quality of every picture this library encodes (libjpeg scale 1-100).
constexpr int kJpegQuality = 85;

class AVC_API JpegBuf {
public:
    virtual const uint8_t* Data() const = 0;  // 0
    virtual int32_t Size() const = 0;         // 1

protected:
    ~JpegBuf() {}
};

// data: one YUV420P block as Picture::Data gives it (Y width x height, then U
// and V of (width+1)/2 x (height+1)/2, no row padding). Baseline JPEG, 4:2:0,
// quality kJpegQuality, holding full-range BT.601 YCbCr as JFIF prescribes:
// the picture's own range and matrix (colour) are converted, so that a viewer
// shows the JPEG in the colours FFmpeg shows the stream in. Without colour the
// picture is read as unspecified: video range, BT.601. Empty for null data or
// a size outside 1..16384.
AVC_API boost::shared_ptr<JpegBuf> yuv420p_to_jpeg(const void* data, int width, int height);
AVC_API boost::shared_ptr<JpegBuf> yuv420p_to_jpeg(const void* data, int width, int height, const ColourInfo& colour);
// The same from planes with their strides and the frame's own colour, as
// Picture::Frame and the file decoder give them; nothing is packed first.
AVC_API boost::shared_ptr<JpegBuf> yuv420p_to_jpeg(const DecFrame* frame);
// The same at another quality (1-100); empty outside that range. A player
// whose callers name the quality of each capture encodes with this.
AVC_API boost::shared_ptr<JpegBuf> yuv420p_to_jpeg(const DecFrame* frame, int quality);

}  // namespace AVC
