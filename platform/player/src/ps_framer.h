#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include <mpegps/mpeg2_demux.h>

namespace ovplay {

// Which decoder a coded picture needs, as the program stream's map names it.
enum class VideoCodec { Unknown, H264, Mpeg4 };

// One coded picture of the stream, valid only during the call.
struct CodedPicture {
    VideoCodec codec;
    const uint8_t* data;
    int32_t length;
    int64_t timeMs;  // the pack's clock
};

// Finds the pictures of a recorder program stream: bytes in any pieces, one
// call per complete picture. The demultiplexer hands a picture out when the
// next pack begins; inputEnds() hands it out as soon as the input so far ends
// on a packet boundary, and flush() ends the last one at the end of a file.
class PsFramer {
public:
    typedef std::function<void(const CodedPicture&)> PictureFn;

    explicit PsFramer(PictureFn onPicture);
    void feed(const uint8_t* bytes, std::size_t length);
    // A live feeder hands a picture over in one go, so where its input ends
    // the picture is complete if its last packet is.
    void inputEnds();
    void flush();

private:
    int onUnit(uint8_t streamId, const uint8_t* data, int32_t length, uint64_t timeMs, int32_t flag);

    PictureFn onPicture_;
    std::unique_ptr<hik::CMpeg2Demux> demux_;
    // the map is sent with key pictures only; pictures in between keep its codec
    VideoCodec codec_ = VideoCodec::Unknown;
};

}  // namespace ovplay
