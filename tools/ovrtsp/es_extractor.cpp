/*
 * Chooses, from a stream's first block, how to pull H.264 access units out of that stream, and
 * hands each unit to a sink as an EsFrame. Kind-H.264 frames pass through as they are. A Hikvision
 * stream goes through the MPEG-2 demultiplexer, whose callback emits frames during AddData and
 * Flush. A Dahua stream goes through the DHAV reader, which buffers the fed bytes and yields whole
 * frames. Callers feed every block and call finish when the input ends.
 */
#include "es_extractor.h"

#include <dhav/dhav_reader.h>
#include <mpegps/mpeg2_demux.h>

namespace ovrtsp {

EsFrame MakeEsFrame(const uint8_t* data, std::size_t size, int64_t timeMs, bool key, int32_t streamType) {
    EsFrame frame;
    // The bytes are copied once here; every copy of the EsFrame shares this vector.
    frame.bytes.reset(new std::vector<uint8_t>(data, data + size));
    frame.timeMs = timeMs;
    frame.key = key;
    frame.streamType = streamType;
    return frame;
}

namespace {

class PassThrough final : public EsExtractor {
public:
    void feed(const OV::StreamFrame& block, const Sink& out) override {
        // Blocks of any other kind, and empty blocks, are dropped.
        if (block.kind == OV::FRAME_H264 && block.size > 0) {
            out(MakeEsFrame(block.data, std::size_t(block.size), block.time, block.key != 0, block.streamType));
        }
    }
    void finish(const Sink&) override {}
};

class ProgramStream final : public EsExtractor {
public:
    void feed(const OV::StreamFrame& block, const Sink& out) override {
        // the 40-byte header block describes the stream for the vendor's
        // player; the demultiplexer reads only the packs
        if (block.kind != OV::FRAME_VENDOR_DATA || block.size <= 0) {
            return;
        }
        // The demultiplexer's callback reaches the sink only through this member, which is set
        // just while AddData runs, so a callback outside feed or finish emits nothing.
        sink_ = &out;
        demux_.AddData(block.data, block.size);
        sink_ = nullptr;
    }
    void finish(const Sink& out) override {
        sink_ = &out;
        demux_.Flush();
        sink_ = nullptr;
    }

    ProgramStream() {
        demux_.SetEsCBK([this](uint8_t streamId, const uint8_t* data, int32_t length, uint64_t timeMs, int32_t flag) {
            // The stream type set by the last stream map carries over to every later video frame
            // until another map changes it.
            if (flag == hik::PACK_MAP_MPEG4) {
                streamType_ = -1;  // a codec no payloader here takes
            } else if (flag == hik::PACK_MAP_H264) {
                streamType_ = OV::STREAM_H264;
            }
            if (streamId == hik::CMpeg2Demux::kVideoId && length > 0 && sink_ != nullptr) {
                // as the recorder plug-in's live channel reads it: a pack
                // with a system header or stream map starts a key frame
                (*sink_)(MakeEsFrame(data, std::size_t(length), int64_t(timeMs), flag != 0, streamType_));
            }
            return 0;
        });
    }

private:
    hik::CMpeg2Demux demux_;
    const Sink* sink_ = nullptr;
    int32_t streamType_ = OV::STREAM_H264;
};

class Dhav final : public EsExtractor {
public:
    void feed(const OV::StreamFrame& block, const Sink& out) override {
        if (block.size <= 0) {
            return;
        }
        reader_.feed(block.data, std::size_t(block.size));
        dhav::DhavReader::Frame frame;
        // The reader may hold a partial frame across feeds; this loop drains every complete frame
        // and skips those that are not video.
        while (reader_.next(frame)) {
            if (frame.header.type == dhav::kVideoFrame && frame.header.length > 0) {
                out(MakeEsFrame(frame.payload, frame.header.length, frame.header.timeMs(),
                                frame.header.subType == dhav::kKeyFrame, OV::STREAM_H264));
            }
        }
    }
    void finish(const Sink&) override {}

private:
    dhav::DhavReader reader_;
};

}  // namespace

std::unique_ptr<EsExtractor> MakeEsExtractor(const OV::StreamFrame& first, std::string* why) {
    if (first.kind == OV::FRAME_H264) {
        return std::unique_ptr<EsExtractor>(new PassThrough());
    }
    switch (first.streamType) {
        case OV::STREAM_HIK:
            return std::unique_ptr<EsExtractor>(new ProgramStream());
        case OV::STREAM_DAHUA:
            return std::unique_ptr<EsExtractor>(new Dhav());
        default:
            *why = "the device sends a stream of type " + std::to_string(first.streamType) +
                   ", which the gateway cannot read";
            return nullptr;
    }
}

}  // namespace ovrtsp
