#include "codec.h"

#include <ov/contracts.h>

namespace ovrtsp {

namespace {

// H.265 joins as one more row once frames of its stream type exist.
const Codec kCodecs[] = {
    {OV::STREAM_H264, "H.264", "video/x-h264, stream-format=(string)byte-stream, alignment=(string)au", "rtph264pay"},
};

}  // namespace

const Codec* CodecOfStreamType(int32_t streamType) {
    for (const Codec& codec : kCodecs) {
        if (codec.streamType == streamType) {
            return &codec;
        }
    }
    return nullptr;
}

}  // namespace ovrtsp
