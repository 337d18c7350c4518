#pragma once

// Recorder program streams made in the test from pictures encoded by FFmpeg,
// and FFmpeg's own decode of them: what a port must show.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <pstest/media_sample.h>

#include <pstest/ps_builder.h>
#include "djpeg_rgb.h"

namespace playertest {

// The 40-byte header, then one pack per unit, 40 ms apart.
inline std::vector<uint8_t> pack(const std::vector<pstest::AccessUnit>& units, int width, int height) {
    return pstest::MuxHikStream(units, width, height);
}

// tests/data/clip.mp4 (640x360, 100 pictures at 25 a second, H.264 High with
// B-frames, a key picture every 50): its access units in decoding order, in
// byte-stream form as a recorder sends them. Empty when it cannot be read.
const int kClipWidth = 640;
const int kClipHeight = 360;
const int kClipPictures = 100;

// The recorders' layout of an access unit: the parameter sets first (that is
// how a key picture is told), then the other units; start codes of 4 bytes.
inline std::vector<uint8_t> recorderLayout(const uint8_t* data, int size) {
    std::vector<std::pair<int, int>> nals;  // payload begin, end
    for (int i = 0; i + 3 <= size; ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            if (!nals.empty()) {
                nals.back().second = i - (i > 0 && data[i - 1] == 0 ? 1 : 0);
            }
            nals.emplace_back(i + 3, size);
            i += 2;
        }
    }
    std::vector<uint8_t> out;
    for (int pass = 0; pass < 3; ++pass) {
        for (const auto& nal : nals) {
            const int type = nal.first < size ? data[nal.first] & 0x1F : 0;
            const bool wanted = pass == 0 ? type == 7 : pass == 1 ? type == 8 : type != 7 && type != 8 && type != 9;
            if (wanted) {
                out.insert(out.end(), {0, 0, 0, 1});
                out.insert(out.end(), data + nal.first, data + nal.second);
            }
        }
    }
    return out;
}

inline std::vector<pstest::AccessUnit> clipUnits() {
    std::vector<pstest::AccessUnit> units;
    const std::string path = std::string(OV_TEST_DATA_DIR) + "/clip.mp4";
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) != 0) {
        return units;
    }
    const AVBitStreamFilter* filter = av_bsf_get_by_name("h264_mp4toannexb");
    AVBSFContext* bsf = nullptr;
    if (avformat_find_stream_info(format, nullptr) >= 0 && filter && av_bsf_alloc(filter, &bsf) == 0 &&
        avcodec_parameters_copy(bsf->par_in, format->streams[0]->codecpar) >= 0 && av_bsf_init(bsf) == 0) {
        AVPacket* packet = av_packet_alloc();
        while (av_read_frame(format, packet) == 0) {
            if (packet->stream_index == 0 && av_bsf_send_packet(bsf, packet) == 0) {
                while (av_bsf_receive_packet(bsf, packet) == 0) {
                    pstest::AccessUnit unit;
                    unit.bytes = recorderLayout(packet->data, packet->size);
                    unit.key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
                    units.push_back(std::move(unit));
                    av_packet_unref(packet);
                }
            }
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
    }
    av_bsf_free(&bsf);
    avformat_close_input(&format);
    return units;
}

// The same clip encoded again by the ffmpeg command with libx265 (no
// B-frames, a key picture every 50): its access units as FFmpeg's parser
// cuts the raw stream. Empty when ffmpeg fails.
inline std::vector<pstest::AccessUnit> clipUnitsH265() {
    std::vector<pstest::AccessUnit> units;
    const std::string path = ::testing::TempDir() + "player_clip_" + std::to_string(::getpid()) + ".hevc";
    const std::string command = std::string("ffmpeg -nostdin -v error -y -i '") + OV_TEST_DATA_DIR +
                                "/clip.mp4' -an -c:v libx265 -preset ultrafast -x265-params "
                                "bframes=0:keyint=50:min-keyint=50:scenecut=0:log-level=error -f hevc '" +
                                path + "'";
    AVFormatContext* format = nullptr;
    if (std::system(command.c_str()) != 0 || avformat_open_input(&format, path.c_str(), nullptr, nullptr) != 0) {
        std::remove(path.c_str());
        return units;
    }
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(format, packet) == 0) {
        pstest::AccessUnit unit;
        unit.bytes.assign(packet->data, packet->data + packet->size);
        unit.key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
        units.push_back(std::move(unit));
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
    std::remove(path.c_str());
    return units;
}

// A file in the test's temporary folder, removed with the object.
class TempFile {
public:
    TempFile(const std::string& name, const std::vector<uint8_t>& bytes) : path_(::testing::TempDir() + name) {
        std::FILE* f = std::fopen(path_.c_str(), "wb");
        if (f) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    }
    ~TempFile() { std::remove(path_.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// How FFmpeg's decode is turned into RGB: as a viewer sees the picture (video
// range expanded), or with its samples taken as full range, as a JPEG that
// holds the video-range samples unchanged shows it.
enum class Range { Video, TakenAsFull };

// How chroma is brought to full size: as our window's painter does, or
// interpolated at full resolution with exact rounding, as JPEG decoders do.
const int kPainterChroma = SWS_BILINEAR;
const int kJpegChroma = SWS_BILINEAR | SWS_FULL_CHR_H_INT | SWS_ACCURATE_RND;

// FFmpeg's decode of the picture `index` in display order, as RGB24
// (BT.601); empty when there is no such picture.
inline std::vector<uint8_t> ffmpegRgb(const std::vector<pstest::AccessUnit>& units, std::size_t index, int width,
                                      int height, Range range = Range::Video, int swsFlags = kPainterChroma,
                                      AVCodecID codecId = AV_CODEC_ID_H264) {
    const AVCodec* codec = avcodec_find_decoder(codecId);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    avcodec_open2(ctx, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<uint8_t> rgb;
    std::size_t decoded = 0;
    for (std::size_t i = 0; i <= units.size() && rgb.empty(); ++i) {
        if (i < units.size()) {
            packet->data = const_cast<uint8_t*>(units[i].bytes.data());
            packet->size = int(units[i].bytes.size());
            avcodec_send_packet(ctx, packet);
        } else {
            avcodec_send_packet(ctx, nullptr);
        }
        while (rgb.empty() && avcodec_receive_frame(ctx, frame) == 0) {
            if (decoded++ == index) {
                rgb.resize(std::size_t(width) * height * 3);
                const AVPixelFormat format =
                    range == Range::TakenAsFull ? AV_PIX_FMT_YUVJ420P : AVPixelFormat(frame->format);
                SwsContext* sws = sws_getContext(width, height, format, width, height, AV_PIX_FMT_RGB24, swsFlags,
                                                 nullptr, nullptr, nullptr);
                uint8_t* dst[1] = {rgb.data()};
                int stride[1] = {width * 3};
                sws_scale(sws, frame->data, frame->linesize, 0, height, dst, stride);
                sws_freeContext(sws);
            }
            av_frame_unref(frame);
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
    return rgb;
}

inline double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size() || a.empty()) {
        return 0.0;
    }
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    const double mse = sum / double(a.size());
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// A captured JPEG as djpeg reads it against FFmpeg's decode of picture
// `index`, as a viewer sees both; 0 when djpeg reads another size. A JFIF
// file holds full-range samples: the decoder's video-range picture is
// expanded on the way in, so djpeg shows what FFmpeg shows.
inline double jpegPsnr(const std::vector<uint8_t>& jpeg, const std::vector<pstest::AccessUnit>& units,
                       std::size_t index, int width, int height, AVCodecID codec = AV_CODEC_ID_H264) {
    int gotWidth = 0;
    int gotHeight = 0;
    const std::vector<uint8_t> rgb = ovtest::djpegRgb(jpeg, &gotWidth, &gotHeight);
    if (gotWidth != width || gotHeight != height) {
        return 0.0;
    }
    return psnr(rgb, ffmpegRgb(units, index, width, height, Range::Video, kPainterChroma, codec));
}

// Polls (every 5 ms, at most 10 s) until `done` holds.
inline bool waitUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 2000 && !done(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

}  // namespace playertest
