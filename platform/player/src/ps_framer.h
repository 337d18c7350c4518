#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include <mpegps/mpeg2_demux.h>

#include "picture_framer.h"

namespace ovplay {

// Finds the pictures of a recorder program stream: bytes in any pieces, one
// call per complete picture. The demultiplexer hands a picture out when the
// next pack begins; inputEnds() hands it out as soon as the input so far ends
// on a packet boundary, and flush() tells it the file has ended.
// The picture times are the packs' clocks.
class PsFramer final : public PictureFramer {
public:
    explicit PsFramer(PictureFn onPicture);
    void feed(const uint8_t* bytes, std::size_t length) override;
    // Where a live feeder's input ends the picture is complete if its last
    // packet is.
    void inputEnds() override;
    void flush() override;

private:
    int onUnit(uint8_t streamId, const uint8_t* data, int32_t length, uint64_t timeMs, int32_t flag);

    PictureFn onPicture_;
    std::unique_ptr<hik::CMpeg2Demux> demux_;
    // the map is sent with key pictures only; pictures in between keep its codec
    VideoCodec codec_ = VideoCodec::Unknown;
};

}  // namespace ovplay
