#pragma once

#include <dhav/dhav_reader.h>

#include "picture_framer.h"

namespace ovplay {

// The pictures of a stream in our DHAV framing: every video frame carries one
// whole H.264 access unit, so a picture goes out as soon as its frame is
// complete and neither the end of a live block nor of a file holds one back.
// Audio frames are passed over (the machines have no sound output). The
// reader skips damage up to the next frame header and buffers at most one
// unfinished frame besides the piece being fed.
class DhavFramer final : public PictureFramer {
public:
    explicit DhavFramer(PictureFn onPicture) : onPicture_(std::move(onPicture)) {}

    void feed(const uint8_t* bytes, std::size_t length) override;
    void inputEnds() override {}
    void flush() override {}

private:
    PictureFn onPicture_;
    dhav::DhavReader reader_;
};

}  // namespace ovplay
