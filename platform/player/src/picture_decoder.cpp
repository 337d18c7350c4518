#include "picture_decoder.h"

#include <functional>

namespace ovplay {
namespace {

// The codec library's decoder for each codec a stream map can name; a codec
// it lacks yields no decoder, and the stream's pictures are skipped.
boost::shared_ptr<AVC::StreamDec> createDecoder(VideoCodec codec) {
    AVC::DecOpt opt{0, 0, 0};
    switch (codec) {
        case VideoCodec::H264:
            opt.codec = AVC::CODEC_ID_H264;
            break;
        case VideoCodec::H265:
            opt.codec = AVC::CODEC_ID_H265;
            break;
        default:
            return {};
    }
    return AVC::CreateDec(&opt);
}

}  // namespace

boost::shared_ptr<AVC::Picture> PictureDecoder::decode(const CodedPicture& coded, int64_t* timeMs) {
    if (coded.codec != codec_ || !decoder_) {
        if (coded.codec != codec_) {
            times_ = {};
        }
        codec_ = coded.codec;
        decoder_ = createDecoder(codec_);
    }
    if (!decoder_) {
        return {};
    }
    if (times_.size() == kMaxPendingTimes) {
        times_ = {};
    }
    times_.push(coded.timeMs);
    boost::shared_ptr<AVC::Picture> picture = decoder_->Decode(coded.data, coded.length);
    if (picture) {
        *timeMs = times_.top();
        times_.pop();
    }
    return picture;
}

std::vector<PictureDecoder::TimedPicture> PictureDecoder::drain() {
    std::vector<TimedPicture> out;
    if (!decoder_) {
        return out;
    }
    for (const boost::shared_ptr<AVC::Picture>& picture : decoder_->Drain()) {
        // a heap emptied by a damaged stream leaves the last time known
        const int64_t timeMs = times_.empty() ? (out.empty() ? 0 : out.back().second) : times_.top();
        if (!times_.empty()) {
            times_.pop();
        }
        out.emplace_back(picture, timeMs);
    }
    times_ = {};
    return out;
}

}  // namespace ovplay
