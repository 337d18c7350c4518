#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include <ov/player/player.h>

namespace ovplay {

// Which decoder a coded picture needs, as its stream names it.
enum class VideoCodec { Unknown, H264, H265, Mpeg4 };

// One coded picture of the stream, valid only during the call.
struct CodedPicture {
    VideoCodec codec;
    const uint8_t* data;
    int32_t length;
    int64_t timeMs;  // the stream's own clock
};

// Finds the pictures of a device stream in bytes fed in any pieces: one call
// per complete picture. A port's pipeline holds one for the framing its face
// named; the rest of the engine does not know which.
class PictureFramer {
public:
    typedef std::function<void(const CodedPicture&)> PictureFn;

    virtual ~PictureFramer() = default;
    virtual void feed(const uint8_t* bytes, std::size_t length) = 0;
    // A live feeder hands a picture over in one go, so where its input ends
    // the picture may be complete.
    virtual void inputEnds() = 0;
    // The end of a file: the last picture is complete.
    virtual void flush() = 0;
};

std::unique_ptr<PictureFramer> MakePictureFramer(Framing framing, PictureFramer::PictureFn onPicture);

}  // namespace ovplay
