/*
 * Feeds bytes to the DHAV reader and hands each complete, non-empty video frame's payload straight
 * on as a coded picture.
 */
#include "dhav_framer.h"

namespace ovplay {

void DhavFramer::feed(const uint8_t* bytes, std::size_t length) {
    reader_.feed(bytes, length);
    dhav::DhavReader::Frame frame;
    while (reader_.next(frame)) {
        if (frame.header.type != dhav::kVideoFrame || frame.header.length == 0) {
            continue;
        }
        // the payload bound (4 MiB) keeps the length within 32 bits
        const VideoCodec codec = frame.header.codec == dhav::kCodecH265 ? VideoCodec::H265 : VideoCodec::H264;
        onPicture_(
            CodedPicture{codec, frame.payload, static_cast<int32_t>(frame.header.length), frame.header.timeMs()});
    }
}

}  // namespace ovplay
