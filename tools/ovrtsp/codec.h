#pragma once

// What a media needs to know of a video codec: the caps of its elementary
// stream as we push it (Annex B, one access unit a buffer), the parser that
// gives the payloader the parameter sets, and the payloader. A codec is told
// by the stream type of kind-1 frames.

#include <cstdint>

namespace ovrtsp {

struct Codec {
    int32_t streamType;
    const char* name;
    const char* caps;
    const char* payloader;
};

// Null for a stream type we cannot serve.
const Codec* CodecOfStreamType(int32_t streamType);

}  // namespace ovrtsp
