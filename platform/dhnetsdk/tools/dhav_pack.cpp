// dhav_pack: turns the H.264 or H.265 video of a media file into a stream file
// of the simulated Dahua recorders: one "DHAV" frame per access unit, H.265
// frames marked as such in their header (see README.md).
//
//   dhav_pack <media file> <stream file> [--frames N] [--start SECONDS]
//
// The frames' clock starts at SECONDS since the epoch (default 1714557600,
// 2024-05-01 10:00:00 UTC, as a recorder's clock would read) and follows the
// source's decoding times.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
}

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dhav/dhav_frame.h>

namespace {

// Seconds, scaled to milliseconds before the source's elapsed time is added to them.
const int64_t kDefaultStart = 1714557600;

int fail(const std::string& why) {
    std::fprintf(stderr, "dhav_pack: %s\n", why.c_str());
    return 1;
}

int usage() {
    std::fprintf(stderr, "usage: dhav_pack <media file> <stream file> [--frames N] [--start SECONDS]\n");
    return 2;
}

// Takes only a whole base-10 number in lo to hi; empty text, trailing characters such as "12s" or
// a value out of range fail and leave value unchanged.
bool readNumber(const char* text, int64_t lo, int64_t hi, int64_t& value) {
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0' || v < lo || v > hi) {
        return false;
    }
    value = v;
    return true;
}

// Owns what FFmpeg hands out, so every way out frees it.
struct Av {
    AVFormatContext* input = nullptr;
    AVBSFContext* bsf = nullptr;
    AVPacket* packet = nullptr;
    // Frees in reverse order of creation, and each free call also accepts a member that was never
    // set, so an early return frees only what exists.
    ~Av() {
        av_packet_free(&packet);
        av_bsf_free(&bsf);
        avformat_close_input(&input);
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Options come as name and value pairs after the two paths, so argc must be odd: 3 with no
    // option, 5 with one, 7 with both.
    if (argc < 3 || argc % 2 == 0) {
        return usage();
    }
    int64_t maxFrames = -1;
    int64_t start = kDefaultStart;
    // A repeated option keeps its last value; an unknown name leaves ok false and prints the
    // usage.
    for (int i = 3; i + 1 < argc; i += 2) {
        bool ok = false;
        if (std::strcmp(argv[i], "--frames") == 0) {
            ok = readNumber(argv[i + 1], 1, INT64_MAX, maxFrames);
        } else if (std::strcmp(argv[i], "--start") == 0) {
            // The cap leaves 100000 seconds before the 32-bit seconds field of a header would
            // wrap.
            ok = readNumber(argv[i + 1], 0, UINT32_MAX - 100000, start);
        }
        if (!ok) {
            return usage();
        }
    }

    Av av;
    if (avformat_open_input(&av.input, argv[1], nullptr, nullptr) < 0 ||
        avformat_find_stream_info(av.input, nullptr) < 0) {
        return fail(std::string("cannot read ") + argv[1]);
    }
    const int index = av_find_best_stream(av.input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // No video stream (a negative index) or any other codec stops here.
    const AVCodecID codec = index < 0 ? AV_CODEC_ID_NONE : av.input->streams[index]->codecpar->codec_id;
    if (codec != AV_CODEC_ID_H264 && codec != AV_CODEC_ID_HEVC) {
        return fail(std::string(argv[1]) + " has no H.264 or H.265 video");
    }
    const bool h265 = codec == AV_CODEC_ID_HEVC;
    const AVStream* stream = av.input->streams[index];
    // The filter turns length-prefixed NAL units, as MP4-style containers store them, into
    // start-code form, so each frame's payload is an Annex B picture.
    if (av_bsf_alloc(av_bsf_get_by_name(h265 ? "hevc_mp4toannexb" : "h264_mp4toannexb"), &av.bsf) < 0 ||
        avcodec_parameters_copy(av.bsf->par_in, stream->codecpar) < 0 || av_bsf_init(av.bsf) < 0) {
        return fail("cannot set up the Annex B conversion");
    }
    // Packets leave the filter with time stamps still in this time base, which the rescale to
    // milliseconds assumes.
    av.bsf->time_base_in = stream->time_base;

    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        return fail(std::string("cannot write ") + argv[2]);
    }
    bool writeFailed = false;
    int64_t frames = 0;
    int64_t firstMs = AV_NOPTS_VALUE;
    std::vector<uint8_t> frame;
    av.packet = av_packet_alloc();
    bool draining = false;
    // Each pass feeds at most one video packet to the filter and takes out everything it has
    // ready; the limit is checked in both loops, so packing stops even partway through a packet's
    // output.
    while (maxFrames < 0 || frames < maxFrames) {
        if (!draining) {
            const int got = av_read_frame(av.input, av.packet);
            if (got < 0) {
                draining = true;
                // A null packet flushes the filter: it hands out what it still holds, then a
                // nonzero code.
                av_bsf_send_packet(av.bsf, nullptr);
            } else if (av.packet->stream_index != index) {
                av_packet_unref(av.packet);
                continue;
            } else {
                // On success the filter takes the packet's reference and leaves it blank, so the
                // same packet can receive the filter's output below.
                av_bsf_send_packet(av.bsf, av.packet);
            }
        }
        int received = 0;
        while ((maxFrames < 0 || frames < maxFrames) && (received = av_bsf_receive_packet(av.bsf, av.packet)) == 0) {
            // frames go out in decoding order, as a recorder sends them, with
            // the decoding time as their clock
            const AVPacket* p = av.packet;
            const int64_t ts = p->dts != AV_NOPTS_VALUE ? p->dts : p->pts;
            // With no time stamp a frame gets 40 ms per frame written before it: the fourth frame,
            // with frames at 3, gets 120 ms.
            int64_t ms = ts == AV_NOPTS_VALUE ? frames * 40 : av_rescale_q(ts, stream->time_base, AVRational{1, 1000});
            if (firstMs == AV_NOPTS_VALUE) {
                firstMs = ms;
            }
            // Example: start 100 and a frame 1040 ms after the first give 101040 ms, that is
            // seconds 101 and millis 40.
            const int64_t clockMs = start * 1000 + (ms - firstMs);
            dhav::FrameHeader h;
            h.type = dhav::kVideoFrame;
            h.subType = (p->flags & AV_PKT_FLAG_KEY) != 0 ? dhav::kKeyFrame : dhav::kOtherFrame;
            h.seconds = uint32_t(clockMs / 1000);
            h.millis = uint16_t(clockMs % 1000);
            h.sequence = uint32_t(frames);
            h.codec = h265 ? dhav::kCodecH265 : dhav::kCodecH264;
            frame.clear();
            if (!dhav::AppendFrame(frame, h, p->data, std::size_t(p->size))) {
                std::fclose(out);
                return fail("a picture of " + std::to_string(p->size) + " bytes is too large for a frame");
            }
            // A failed write is remembered while packing goes on, and reported only once the file
            // is closed.
            writeFailed = writeFailed || std::fwrite(frame.data(), 1, frame.size(), out) != frame.size();
            av_packet_unref(av.packet);
            ++frames;
        }
        // Before draining, a nonzero receive only means the filter wants more input; while
        // draining, any nonzero code ends packing.
        if (draining && received != 0) {
            break;
        }
    }
    const bool closed = std::fclose(out) == 0;
    if (writeFailed || !closed) {
        return fail(std::string("cannot write ") + argv[2]);
    }
    std::printf("%lld frames packed into %s\n", static_cast<long long>(frames), argv[2]);
    return 0;
}
