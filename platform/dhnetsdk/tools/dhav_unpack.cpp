// dhav_unpack: the video of a "DHAV" stream file (a recorder's stream, a
// download, a saved live stream; H.264 or H.265, as its frames' headers say)
// as an MPEG transport stream, each frame with
// its own time stamp, so that tools we did not write (ffprobe, ffmpeg) can
// read its pictures and its duration (see README.md).
//
//   dhav_unpack <stream file> <output .ts>

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <dhav/dhav_reader.h>

namespace {

int fail(const std::string& why) {
    std::fprintf(stderr, "dhav_unpack: %s\n", why.c_str());
    return 1;
}

// Owns what FFmpeg hands out, so every way out frees it.
struct Av {
    AVFormatContext* output = nullptr;
    AVPacket* packet = nullptr;
    ~Av() {
        av_packet_free(&packet);
        if (output != nullptr) {
            avio_closep(&output->pb);
            avformat_free_context(output);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: dhav_unpack <stream file> <output .ts>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        return fail(std::string("cannot read \"") + argv[1] + "\"");
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    dhav::DhavReader reader;
    reader.feed(bytes.data(), bytes.size());
    // the stream's codec is that of its first video frame; one codec a file
    uint8_t codec = dhav::kCodecH264;
    {
        dhav::DhavReader probe;
        probe.feed(bytes.data(), bytes.size());
        dhav::DhavReader::Frame first;
        while (probe.next(first)) {
            if (first.header.type == dhav::kVideoFrame) {
                codec = first.header.codec;
                break;
            }
        }
    }

    Av av;
    if (avformat_alloc_output_context2(&av.output, nullptr, "mpegts", argv[2]) < 0) {
        return fail("no MPEG-TS muxer");
    }
    AVStream* stream = avformat_new_stream(av.output, nullptr);
    av.packet = av_packet_alloc();
    if (stream == nullptr || av.packet == nullptr) {
        return fail("out of memory");
    }
    stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    stream->codecpar->codec_id = codec == dhav::kCodecH265 ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264;
    stream->time_base = AVRational{1, 1000};
    if (avio_open(&av.output->pb, argv[2], AVIO_FLAG_WRITE) < 0) {
        return fail(std::string("cannot create \"") + argv[2] + "\"");
    }
    if (avformat_write_header(av.output, nullptr) < 0) {
        return fail("cannot write the header");
    }
    // the frames' clock counts from the first one
    int64_t firstMs = -1;
    int64_t frames = 0;
    dhav::DhavReader::Frame frame;
    while (reader.next(frame)) {
        if (frame.header.type != dhav::kVideoFrame) {
            continue;
        }
        if (frame.header.codec != codec) {
            return fail("the video changes its codec at frame " + std::to_string(frames));
        }
        if (firstMs < 0) {
            firstMs = frame.header.timeMs();
        }
        av_packet_unref(av.packet);
        if (av_new_packet(av.packet, int(frame.header.length)) < 0) {
            return fail("out of memory");
        }
        std::copy(frame.payload, frame.payload + frame.header.length, av.packet->data);
        av.packet->stream_index = stream->index;
        // frames come in decoding order without B-frames' reordering
        // delays, so one time stamp serves for both
        av.packet->pts = av.packet->dts =
            av_rescale_q(frame.header.timeMs() - firstMs, AVRational{1, 1000}, stream->time_base);
        av.packet->duration = 0;
        if (frame.header.subType == dhav::kKeyFrame) {
            av.packet->flags |= AV_PKT_FLAG_KEY;
        }
        if (av_interleaved_write_frame(av.output, av.packet) < 0) {
            return fail("cannot write a frame");
        }
        ++frames;
    }
    if (av_write_trailer(av.output) < 0) {
        return fail("cannot finish the file");
    }
    if (reader.skippedBytes() != 0) {
        return fail(std::to_string(reader.skippedBytes()) + " bytes are not whole DHAV frames");
    }
    std::printf("%lld video frames\n", static_cast<long long>(frames));
    return 0;
}
