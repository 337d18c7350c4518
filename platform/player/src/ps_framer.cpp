/*
 * Implements PsFramer by passing bytes on to the demultiplexer and turning each video unit it
 * calls back with into a coded picture, tagged with the codec the last stream map named.
 */
#include "ps_framer.h"

namespace ovplay {
namespace {

// Any flag other than the two map kinds keeps the current codec, so pictures between key pictures
// inherit it.
VideoCodec codecOfPack(int32_t flag, VideoCodec current) {
    switch (flag) {
        case hik::PACK_MAP_H264:
            return VideoCodec::H264;
        case hik::PACK_MAP_MPEG4:
            return VideoCodec::Mpeg4;
        default:
            return current;
    }
}

}  // namespace

PsFramer::PsFramer(PictureFn onPicture) : onPicture_(std::move(onPicture)), demux_(new hik::CMpeg2Demux) {
    demux_->SetEsCBK([this](uint8_t id, const uint8_t* data, int32_t length, uint64_t timeMs, int32_t flag) {
        return onUnit(id, data, length, timeMs, flag);
    });
}

void PsFramer::feed(const uint8_t* bytes, std::size_t length) {
    // the demultiplexer takes at most 2 GiB a call; the engine's pieces are far smaller
    if (length > 0) {
        demux_->AddData(bytes, static_cast<int32_t>(length));
    }
}

void PsFramer::inputEnds() {
    demux_->Flush();
}

void PsFramer::flush() {
    demux_->EndOfInput();
}

int PsFramer::onUnit(uint8_t streamId, const uint8_t* data, int32_t length, uint64_t timeMs, int32_t flag) {
    // Units of other streams are dropped; 0 is returned for them as for video.
    if (streamId != hik::CMpeg2Demux::kVideoId) {
        return 0;
    }
    codec_ = codecOfPack(flag, codec_);
    onPicture_(CodedPicture{codec_, data, length, static_cast<int64_t>(timeMs)});
    return 0;
}

}  // namespace ovplay
