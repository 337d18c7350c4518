#pragma once

#include <cstdint>
#include <queue>
#include <utility>
#include <vector>

#include <ov/avc/stream_dec.h>
#include <boost/shared_ptr.hpp>

#include "picture_framer.h"

namespace ovplay {

// Decodes coded pictures with the codec library's decoder for the codec the
// stream names, and gives each decoded picture its stream time. The decoder
// hands pictures out in display order, possibly some pictures late, so the
// times of the pictures taken in wait in a heap and the earliest goes out
// with each decoded picture.
class PictureDecoder {
public:
    // Times kept for pictures the decoder has not handed out; a decoder that
    // swallows damaged pictures must not make the heap grow.
    static constexpr std::size_t kMaxPendingTimes = 64;

    // Empty when the codec has no decoder (the picture is skipped).
    boost::shared_ptr<AVC::Picture> decode(const CodedPicture& coded, int64_t* timeMs);
    // At the end of a file: the pictures the decoder still holds back, each
    // with its time, in display order.
    typedef std::pair<boost::shared_ptr<AVC::Picture>, int64_t> TimedPicture;
    std::vector<TimedPicture> drain();

private:
    VideoCodec codec_ = VideoCodec::Unknown;
    boost::shared_ptr<AVC::StreamDec> decoder_;
    std::priority_queue<int64_t, std::vector<int64_t>, std::greater<int64_t>> times_;
};

}  // namespace ovplay
