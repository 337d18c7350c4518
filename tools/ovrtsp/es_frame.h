#pragma once

// One access unit of a video elementary stream (Annex B) on its way from a
// device channel to the media that serve it. The bytes are shared, never
// copied again: every viewer's buffer wraps the same block.

#include <cstdint>
#include <vector>

#include <boost/shared_ptr.hpp>

namespace ovrtsp {

struct EsFrame {
    boost::shared_ptr<const std::vector<uint8_t>> bytes;
    int64_t timeMs = 0;  // the device's clock
    bool key = false;
    int32_t streamType = 0;  // the codec, as kind-1 frames tell it

    std::size_t size() const { return bytes ? bytes->size() : 0; }
};

EsFrame MakeEsFrame(const uint8_t* data, std::size_t size, int64_t timeMs, bool key, int32_t streamType);

}  // namespace ovrtsp
